/*
 * Draws a raster being painted into a back buffer and shows the finished frame over its layer.
 * updateView turns a layer into a placement and a widget rectangle, showRaster stores what to draw
 * and listens for the raster's refresh, and render hands a job to the executor. The job writes its
 * results into work_, and frameCompleted reads them to repaint the changed part. One job runs at a
 * time, so work_ has a single user and needs no lock of its own.
 */
#include "ui/design/LiveRasterLayer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QPainter>
#include <QPointer>
#include <QWindow>

namespace pelmora {

LiveRasterLayer::LiveRasterLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

LiveRasterLayer::~LiveRasterLayer() {
    // Cut while the members still exist; QObject's own destructor would drop the connection only
    // after they are gone.
    QObject::disconnect(refresh_);
}

void LiveRasterLayer::updateView(std::shared_ptr<LiveRaster> raster, const Layer& layer,
                                 double zoom, RasterLook look) {
    LiveRasterPlacement placement;
    if (const ImageContent* image = layer.content.get<LayerContent::Image>()) {
        placement.crop = image->crop;
    }
    const double w = layer.frame.size.width * zoom;
    const double h = layer.frame.size.height * zoom;
    const double cx = zoom * layer.frame.midX();
    const double cy = zoom * layer.frame.midY();
    const double theta = layer.rotation * M_PI / 180;
    placement.flipX = layer.flipX;
    placement.flipY = layer.flipY;
    placement.rotation = layer.rotation;
    // The box around the turned layer. A 100 by 50 frame at zoom 2 is 200 by 100; turned by 90
    // degrees it needs a box 100 wide and 200 high. std::max returns its first argument when that
    // is NaN, so a bad value survives to the check below.
    const double bw = std::max(std::abs(w * std::cos(theta)) + std::abs(h * std::sin(theta)), 1.0);
    const double bh = std::max(std::abs(w * std::sin(theta)) + std::abs(h * std::cos(theta)), 1.0);
    // Checked before any conversion: a zoom, frame or angle that is not finite draws nothing.
    const bool usable = std::isfinite(bw) && std::isfinite(bh) && std::isfinite(cx) &&
                        std::isfinite(cy) && bw < 1e6 && bh < 1e6 && std::abs(cx) < 1e9 &&
                        std::abs(cy) < 1e9;
    if (usable) {
        placement.size = {w, h};
        // The render below draws the new size; the resize needs none of its own.
        placing_ = true;
        setGeometry(QRect(int(std::lround(cx - bw / 2)), int(std::lround(cy - bh / 2)),
                          int(std::lround(bw)), int(std::lround(bh))));
        placing_ = false;
    } else {
        // render turns away a size below 1, so no frame is started for this placement.
        placement.size = {0, 0};
    }
    showRaster(std::move(raster), placement, std::move(look));
}

void LiveRasterLayer::showRaster(std::shared_ptr<LiveRaster> raster, const LiveRasterPlacement& placement,
                           RasterLook look) {
    placement_ = placement;
    look_ = std::move(look);
    // A look cannot be compared: the next frame is drawn whole.
    forgetFrames_ = true;
    // The same raster keeps its connection, so updating the view during a stroke does not connect
    // it twice.
    if (raster != raster_) {
        QObject::disconnect(refresh_);
        raster_ = std::move(raster);
        if (raster_) {
            // The view that last showed a raster is the one its refresh reaches.
            QObject::disconnect(raster_.get(), &LiveRaster::refresh, nullptr, nullptr);
            refresh_ = connect(raster_.get(), &LiveRaster::refresh, this, &LiveRasterLayer::render);
        }
    }
    render();
}

double LiveRasterLayer::backingScale() const {
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    return handle ? handle->devicePixelRatio() : 2.0;
}

// Starts a frame or, while one is in flight, notes that another is wanted. Any number of requests
// in that time become one, drawn with the state current when it starts.
void LiveRasterLayer::render() {
    if (inFlight_) {
        pending_ = true;
        return;
    }
    const Size& size = placement_.size;
    // The negated comparisons also turn away NaN.
    if (!raster_ || width() < 1 || height() < 1 || !(size.width >= 1) || !(size.height >= 1)) {
        return;
    }
    const double b = backingScale();
    // The cap lowers the scale for both sides alike, which keeps the proportions. At ratio 2, a
    // view 5000 wide would need 10000 pixels; the scale drops to 8192 / 5000 = 1.6384.
    const double s = std::min(b, kLargestDrawable / std::max(width(), height()));
    const std::optional<int> pw = drawablePixels(s, width(), int(kLargestDrawable));
    const std::optional<int> ph = drawablePixels(s, height(), int(kLargestDrawable));
    if (!pw || !ph || *pw < 1 || *ph < 1) return;

    inFlight_ = true;
    ++frames_;
    // The job holds copies and shared pointers and the completion a guarded one, so the widget may
    // be destroyed while a frame is being drawn.
    FrameBuffers::run(
        buffers_, executor_, *pw, *ph,
        [raster = raster_, placement = placement_, look = look_, work = work_, s,
         forget = std::exchange(forgetFrames_, false)](QImage& target) {
            // Read under the raster's lock, so no stroke changes it halfway.
            const std::lock_guard guard(raster->pixelsLock());
            // Only what the painter changed since this view's last frame is drawn again.
            const QRect changed = raster->takeChanged();
            work->path = drawLiveRaster(raster->makeImage(), placement, look, s, target, work->scratch,
                                        forget ? std::nullopt : std::optional<QRect>(changed));
            work->redrawn = work->scratch.redrawn;
            return work->path != LiveResample::none;
        },
        [self = QPointer<LiveRasterLayer>(this), s](bool drawn) {
            if (self) self->frameCompleted(drawn, s);
        });
}

void LiveRasterLayer::frameCompleted(bool drawn, double scale) {
    // Cleared before the pending check, or render would merely mark itself pending again.
    inFlight_ = false;
    ++completed_;
    if (drawn) {
        // Only what the frame changed is painted again (and what lies under it).
        const bool sameScale = drawableScale_ == scale;
        drawableScale_ = scale;
        lastResample_ = work_->path;
        const QRect& r = work_->redrawn;
        // With the same scale and nothing redrawn the screen is already right. A new scale changes
        // how the whole frame maps to the widget, so everything is painted again.
        if (!sameScale || r.isEmpty()) {
            if (!sameScale) update();
        } else {
            // Frame pixels to widget points, rounded outward with a margin of one for smoothing at
            // the edges. At scale 2, a change at (11, 10) of 20 by 20 becomes (5, 5) of 11 by 10,
            // then (4, 4) of 13 by 12.
            update(QRectF(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale)
                       .toAlignedRect()
                       .adjusted(-1, -1, 1, 1));
        }
    }
    // Comes last, because the next frame may overwrite the results in work_ that were read above.
    if (pending_) {
        pending_ = false;
        render();
    }
}

void LiveRasterLayer::paintEvent(QPaintEvent*) {
    const QImage& frame = buffers_->front();
    if (frame.isNull()) return;
    QPainter painter(this);
    // Uses the scale the frame was drawn at, not the window's current one, so an old frame keeps
    // its size until the next arrives.
    painter.drawImage(QRectF(0, 0, frame.width() / drawableScale_, frame.height() / drawableScale_),
                      frame);
}

void LiveRasterLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // During updateView the resize is skipped, because showRaster renders right after it with the
    // new placement.
    if (!placing_) render();
}

bool LiveRasterLayer::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ScreenChangeInternal) render();
    return handled;
}

}  // namespace pelmora
