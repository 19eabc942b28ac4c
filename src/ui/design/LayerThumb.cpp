/*
 * Keeps a small picture of a layer up to date without blocking the interface. The constructor and
 * setLayer call start, which copies the layer to a pool thread; the result comes back as a queued
 * call on the main thread, and only there are the widget's fields touched. running_ and waiting_
 * keep renders one at a time: however many changes arrive during a render, one more follows, with
 * the newest layer.
 */
#include "ui/design/LayerThumb.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

LayerThumb::LayerThumb(const Layer& layer, QWidget* parent)
    : QWidget(parent), layer_(layer), appearance_(layer.makeAppearance()) {
    setFixedSize(boxWidth, boxHeight);
    // Clicks and drags must reach the row underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    start();
}

void LayerThumb::setLayer(const Layer& layer) {
    LayerAppearance appearance = layer.makeAppearance();
    // Stored before the test, so the symbol and a waiting render use the newest value.
    layer_ = layer;
    if (appearance == appearance_) return;
    appearance_ = std::move(appearance);
    start();
}

double LayerThumb::fitScale(const Layer& layer) {
    // A 144 × 56 frame gives min(0.5, 1) = 0.5. The floor of 1 keeps a zero-sized frame from
    // dividing by zero.
    return std::min(72 / std::max(layer.frame.size.width, 1.0),
                    56 / std::max(layer.frame.size.height, 1.0));
}

std::optional<QImage> LayerThumb::render(const Layer& layer) {
    const std::optional<LayerRaster> raster =
        LayerRasterizer::shared().rasterizeLayer(layer, RenderScope{}, fitScale(layer));
    if (!raster || raster->image.isNull()) return std::nullopt;
    return raster->image;
}

void LayerThumb::start() {
    // One in flight: a change meanwhile waits for it, the newest value then rendered once.
    if (running_) {
        waiting_ = true;
        return;
    }
    running_ = true;
    waiting_ = false;
    ++started_;
    QPointer<LayerThumb> self(this);
    QThreadPool::globalInstance()->start([self, layer = layer_]() {
        std::optional<QImage> picture = render(layer);
        // Posted to the application object, not to the widget, which may be deleted while the
        // render runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, picture = std::move(picture)]() mutable {
                // The row (or the whole panel and its editor) may be gone.
                if (!self) return;
                // Cleared first, or start() below would only set waiting_ again.
                self->running_ = false;
                ++self->finished_;
                // An empty result replaces the old picture too, which brings back the symbol.
                self->image_ = std::move(picture);
                self->update();
                emit self->rendered();
                if (self->waiting_) self->start();
            },
            Qt::QueuedConnection);
    });
}

void LayerThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    const QPainterPath shape = makeSquircle(box, 4);
    p.fillPath(shape, whiteAt(0.06));
    if (image_ && !image_->isNull()) {
        QSizeF size = image_->size();
        // A 72 × 18 picture becomes 34 × 8.5, with its top at 8.75.
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2,
                            box.center().y() - size.height() / 2, size.width(), size.height());
        p.setClipPath(shape);
        p.drawImage(target, *image_);
        return;
    }
    drawSymbol(p, layer_.content.getSymbolName(), QRectF(box.center().x() - 7, box.center().y() - 7, 14, 14),
               Theme::textSecondary());
}

}  // namespace pelmora
