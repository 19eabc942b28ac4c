/*
 * Draws one page's thumbnail and renders its picture on the thread pool. setDesign stores the new
 * page and calls start, which hands copies to a worker; the result comes back through the
 * application's event loop, is stored and repainted. All members are read and written on the main
 * thread, and the worker sees its own copies. Three flags steer this: one render runs at a time, a
 * change meanwhile marks it stale, and the end of a render starts the next if needed.
 */
#include "ui/design/PageThumb.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "render/FillPainter.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// The thumbnail's width for a page 46 points high (a square for a page without a size).
double thumbWidth(const Design& design) {
    const double w = design.size.width, h = design.size.height;
    // The negated comparisons also catch NaN, and the ratio is tested last, when the height is
    // known to be above zero.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w / h)) return PageThumb::height;
    // A 1920 by 1080 page gives 46 * 1920 / 1080 = 81.8, which sizeHint rounds to 82. Very narrow
    // or wide pages stop at 12 and 160.
    return std::clamp(PageThumb::height * w / h, 12.0, 160.0);
}

// The page's background over a box, for the thumbnail before (or without) its picture.
QImage backgroundPicture(const Fill& fill, QSize size) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    const FillRows rows(fill, QRectF(QPointF(0, 0), QSizeF(size)));
    for (int y = 0; y < size.height(); ++y)
        rows.pixels(y, 0, size.width(), reinterpret_cast<QRgb*>(picture.scanLine(y)));
    return picture;
}

}  // namespace

PageThumb::PageThumb(Design design, int index, bool selected, QWidget* parent)
    : QWidget(parent), design_(std::move(design)), index_(index), selected_(selected) {
    setObjectName("pageThumb");
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize PageThumb::sizeHint() const {
    return {static_cast<int>(std::lround(thumbWidth(design_))), static_cast<int>(height)};
}

void PageThumb::setDesign(const Design& design, const RenderScope& scope) {
    // The constructor starts no render, so the first call must go through even when it brings the
    // same page.
    if (everRendered_ && design == design_) return;
    design_ = design;
    scope_ = scope;
    setFixedSize(sizeHint());
    update();
    start();
}

void PageThumb::setIndex(int index) {
    if (index == index_) return;
    index_ = index;
    update();
}

void PageThumb::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

std::optional<QImage> PageThumb::render(const Design& design, const RenderScope& scope) {
    const double w = design.size.width, h = design.size.height;
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    // The smaller ratio fits both sides: 1080 by 1920 gives min(0.111, 0.0625) = 0.0625, so the
    // height becomes 120 and the width about 67.
    const double scale = std::min(renderSide / w, renderSide / h);
    std::optional<QImage> picture = RenderScope::renderDesignAtScale(design, scope, scale);
    if (!picture || picture->isNull()) return std::nullopt;
    const int pw = picture->width(), ph = picture->height();
    if (pw <= 0 || ph <= 0 || pw >= 20000 || ph >= 20000) return std::nullopt;
    return picture;
}

void PageThumb::start() {
    everRendered_ = true;
    // One render at a time: a change meanwhile is rendered when the running one ends.
    if (running_) {
        stale_ = true;
        return;
    }
    running_ = true;
    stale_ = false;
    ++started_;
    const std::uint64_t generation = ++generation_;
    QPointer<PageThumb> self(this);
    // The page and scope are captured by value, so the worker never reads members that the main
    // thread may be changing.
    auto job = [self, generation, design = design_, scope = scope_]() {
        std::optional<QImage> picture = render(design, scope);
        // The application object receives the call because it doesn't depend on the thumbnail,
        // which may be deleted while the worker runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, picture = std::move(picture)]() mutable {
                // The thumbnail (with its bar and page) may be gone.
                if (!self || self->generation_ != generation) return;
                // Cleared before the restart below, or start would only mark the thumbnail stale
                // again.
                self->running_ = false;
                ++self->finished_;
                // A failed render stores no picture, and paintEvent falls back to the background.
                self->image_ = std::move(picture);
                self->update();
                emit self->rendered();
                if (self->stale_) self->start();
            },
            Qt::QueuedConnection);
    };
    // Below the interactive work of the pool.
    QThreadPool::globalInstance()->start(std::move(job), -1);
}

void PageThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    p.save();
    p.setClipPath(makeSquircle(box, 5));
    if (image_) {
        p.drawImage(box, *image_);
    } else {
        p.drawImage(box.topLeft(), backgroundPicture(design_.background, size()));
    }
    p.restore();
    // The number over the bottom-left corner: 9 pt bold on a dark circle.
    QFont font = makeInterfaceFont(9, QFont::Bold);
    const QString number = QString::number(index_ + 1);
    const QFontMetricsF metrics(font);
    // The wider of text and capital height sets the diameter, so the circle grows for longer
    // numbers.
    const double side = std::max(metrics.horizontalAdvance(number), metrics.capHeight()) + 6;
    const QRectF badge(2, box.height() - 2 - side, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawEllipse(badge);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, number);
    // The outline, inside the edge.
    const double line = selected_ ? 2 : 1;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected_ ? Theme::accent() : whiteAt(0.09), line));
    // The pen is centred on its path, so moving the path in by half the line keeps the whole
    // stroke inside: a line of 2 moves in by 1, with corner radius 5.
    p.drawPath(makeSquircle(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), 6 - line / 2));
}

void PageThumb::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the thumbnail and let go outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PageThumb::contextMenuEvent(QContextMenuEvent* event) {
    emit menuRequested(event->globalPos());
    event->accept();
}

}  // namespace pelmora
