/*
 * Draws a template card and renders its preview in the background. Coming on screen calls start,
 * which sends copies of the template and size to the thread pool; the result is posted back to the
 * main thread, stored in image_ and painted. Apart from render, which works on its arguments
 * alone, the members belong to the main thread. running_ allows one render at a time and is
 * cleared when the result arrives.
 */
#include "ui/design/TemplateThumb.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "platform/ui/Squircle.h"
#include "render/RenderScope.h"
#include "render/TextLayout.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

TemplateThumb::TemplateThumb(DesignTemplate entry, Size size, QWidget* parent)
    : QAbstractButton(parent), entry_(std::move(entry)), size_(size) {
    const QString name = QString::fromStdString(entry_.name);
    setText(name);
    setAccessibleName(name);
    setObjectName(QString::fromStdString("template-" + entry_.id));
    setToolTip(QStringLiteral("Replaces the page (Ctrl+Z to undo)"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TemplateThumb::sizeHint() const {
    const double nameHeight = QFontMetricsF(Theme::caption()).height();
    return {120, plateHeight + nameGap + static_cast<int>(std::ceil(nameHeight))};
}

// The small width lets a layout narrow the card, while the height still keeps room for plate and
// name.
QSize TemplateThumb::minimumSizeHint() const { return {10, sizeHint().height()}; }

std::optional<QImage> TemplateThumb::render(const DesignTemplate& entry, Size size) {
    const double w = size.width, h = size.height;
    // Written as a negated comparison so that NaN is refused along with zero and negative sides.
    if (!(w > 0) || !(h > 0) || !entry.layout) return std::nullopt;
    const Design design = entry.layout(size).fitTextFrames(QtTextMeasurer());
    // The longer side decides: 1080 by 1920 gives k = 260 / 1920, about 0.135, and a picture near
    // 146 by 260. A canvas smaller than 260 is enlarged.
    const double k = std::min(previewSide / w, previewSide / h);
    std::optional<QImage> picture = RenderScope::renderDesignAtScale(design, RenderScope{}, k);
    if (!picture || picture->isNull()) return std::nullopt;
    if (picture->width() >= 20000 || picture->height() >= 20000) return std::nullopt;
    return picture;
}

void TemplateThumb::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    start();
}

void TemplateThumb::start() {
    if (running_) return;
    running_ = true;
    ++started_;
    QPointer<TemplateThumb> self(this);
    auto job = [self, entry = entry_, size = size_]() {
        std::optional<QImage> picture = render(entry, size);
        // Posted to the application object, not the card, because the card may be destroyed while
        // the worker runs. The QPointer is tested in the posted call, on the main thread, where
        // widgets are deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, picture = std::move(picture)]() mutable {
                // The card (with its panel) may be gone: then nothing changes.
                if (!self) return;
                self->running_ = false;
                // A render that gave nothing leaves the earlier picture in place; running_ is
                // cleared and rendered is emitted all the same.
                if (picture) self->image_ = std::move(picture);
                self->update();
                emit self->rendered();
            },
            Qt::QueuedConnection);
    };
    // Below the interactive work of the pool.
    QThreadPool::globalInstance()->start(std::move(job), -1);
}

void TemplateThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF plate(0, 0, width(), plateHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(0.04));
    p.drawPath(makeSquircle(plate, 8));
    if (image_ && !image_->isNull()) {
        // Fitted inside the plate with its proportions kept.
        const QSizeF natural(image_->width(), image_->height());
        // On a plate 120 by 150, a picture of 146 by 260 is limited by its height and shown at
        // about 84 by 150, centred with some 18 free on either side.
        const QSizeF shown = natural.scaled(plate.size(), Qt::KeepAspectRatio);
        const QRectF target(plate.center().x() - shown.width() / 2,
                            plate.center().y() - shown.height() / 2, shown.width(), shown.height());
        // The clip must be undone before the name is drawn, as the name lies below the picture and
        // would be cut away.
        p.save();
        p.setClipPath(makeSquircle(target, 4));
        p.drawImage(target, *image_);
        p.restore();
    }
    p.setFont(Theme::caption());
    p.setPen(Theme::textSecondary());
    const QRectF nameBox(0, plateHeight + nameGap, width(), height() - plateHeight - nameGap);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QFontMetricsF(Theme::caption()).elidedText(text(), Qt::ElideRight, width()));
}

}  // namespace pelmora
