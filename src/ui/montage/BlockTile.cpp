/*
 * Turns a block value into a clickable tile whose picture arrives later than the tile itself. The
 * first show event, or a changed block after it, starts a render on Qt's global thread pool; the
 * result is posted back to the main thread, kept in `image_` and painted at the next repaint.
 * Before the first picture arrives, only the gradient and the title are painted.
 */
#include "ui/montage/BlockTile.h"

#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include "blocks/BlockPreview.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

constexpr int blockTitleGap = 5;

}  // namespace

BlockTile::BlockTile(BlockContent block, QWidget* parent)
    : QAbstractButton(parent), block_(std::move(block)) {
    const std::string_view title = getTitle(block_.kind);
    setText(QString::fromUtf8(title.data(), qsizetype(title.size())));
    setAccessibleName(text());
    setToolTip(text() + QStringLiteral(": adds it at the playhead"));
    setObjectName(QString::fromStdString("block-" + std::string(getRawValue(block_.kind))));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(sizeHint().height());
}

QSize BlockTile::sizeHint() const {
    // The title's line height is rounded up so that its last pixel row isn't cut: a line of 12.4
    // gives 70 + 5 + 13 = 88.
    return {120, previewHeight + blockTitleGap + int(std::ceil(QFontMetricsF(Theme::micro()).height()))};
}

void BlockTile::setBlock(BlockContent block) {
    if (block == block_) return;
    block_ = std::move(block);
    // Before the first show the value is only stored, and `showEvent` renders the latest one.
    // Afterwards the old picture stays up until the new one arrives.
    if (started_) render();
}

void BlockTile::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (!started_) {
        started_ = true;
        render();
    }
}

void BlockTile::render() {
    // With two quick changes, rounds 1 and 2 may end in either order; if round 1 ends last, 1
    // differs from `round_` and its picture is dropped.
    const std::uint64_t round = ++round_;
    QPointer<BlockTile> self(this);
    // The job takes its own copy of the block, because `setBlock` may replace `block_` while the
    // worker reads. The result is posted to the application object, which doesn't go away with the
    // tile; `self` is tested only back on the main thread.
    QThreadPool::globalInstance()->start([self, round, block = block_] {
        std::optional<QImage> picture = Blocks::renderPreview(block);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, round, picture = std::move(picture)]() mutable {
                // A tile gone, or showing a newer block, drops the picture.
                if (!self || self->round_ != round) return;
                // A render without a result clears the former picture, and `previewed` is still
                // emitted, so listeners check `hasPreview`.
                self->image_ = picture ? std::move(*picture) : QImage();
                self->update();
                emit self->previewed();
            },
            Qt::QueuedConnection);
    });
}

void BlockTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), previewHeight);
    QLinearGradient gradient(box.topRight(), box.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.26f, 0.35f, 0.37f));
    gradient.setColorAt(1, QColor::fromRgbF(0.13f, 0.11f, 0.17f));
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.fillPath(shape, gradient);
    if (!image_.isNull()) {
        const QRectF room = box.adjusted(previewInset, previewInset, -previewInset, -previewInset);
        const QSizeF source = image_.size();
        // The smaller ratio fits the whole picture: in a tile 120 wide the room is 106 by 56, so a
        // 200 by 100 picture is scaled by 0.53 to 106 by 53.
        const double scale = std::min(room.width() / source.width(), room.height() / source.height());
        const QSizeF drawn = source * scale;
        p.drawImage(QRectF(room.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                    image_);
    }
    p.setFont(Theme::micro());
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(0, previewHeight + blockTitleGap, width(), height() - previewHeight - blockTitleGap),
               Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(Theme::micro()).elidedText(text(), Qt::ElideRight, width()));
}

}  // namespace pelmora
