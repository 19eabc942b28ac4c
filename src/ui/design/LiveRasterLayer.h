#pragma once
// The live raster view: while a tool paints a layer's pixels or mask, the session's raster
// shown over the layer at once, with the layer's crop, size, flips and rotation at the current
// zoom. The view covers the layer's rotated bounding box in the canvas's zoomed page
// coordinates and takes no mouse events. The painting tool calls LiveRaster::refresh after
// each stroke; every request renders at once unless a frame is in flight, and then exactly
// one more follows it. The drawable's long side stays within 8192 pixels.

#include <memory>

#include <QImage>
#include <QMetaObject>
#include <QWidget>

#include "model/Layer.h"
#include "render/CanvasFrame.h"
#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"

namespace pelmora {

class LiveRasterLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLargestDrawable = 8192;

    explicit LiveRasterLayer(QWidget* parent = nullptr);
    ~LiveRasterLayer() override;

    // Shows the raster over the layer at `zoom`: sizes and places the view over the layer's
    // rotated bounding box, then renders.
    void updateView(std::shared_ptr<LiveRaster> raster, const Layer& layer, double zoom,
                    RasterLook look = {});
    // What to draw and how, without placing the view; becomes the raster's view, then renders.
    void showRaster(std::shared_ptr<LiveRaster> raster, const LiveRasterPlacement& placement,
              RasterLook look);
    void render();

    // Drawable pixels per point before the 8192 cap: the window's ratio, 2 without a window.
    double backingScale() const;
    const std::shared_ptr<LiveRaster>& raster() const { return raster_; }
    const LiveRasterPlacement& placement() const { return placement_; }
    bool isInFlight() const { return inFlight_; }
    bool isPending() const { return pending_; }
    int frameCount() const { return frames_; }
    int completedCount() const { return completed_; }
    const QImage& drawable() const { return buffers_->front(); }
    const FrameBuffers& buffers() const { return *buffers_; }
    // How the last drawn frame resampled the raster.
    LiveResample lastResample() const { return lastResample_; }

    void setFrameExecutor(FrameExecutor executor) { executor_ = std::move(executor); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Work {
        LiveRasterScratch scratch;
        LiveResample path = LiveResample::none;
        QRect redrawn;  // frame pixels the last frame changed
    };
    void frameCompleted(bool drawn, double scale);

    std::shared_ptr<LiveRaster> raster_;
    QMetaObject::Connection refresh_;
    LiveRasterPlacement placement_;
    RasterLook look_;
    bool inFlight_ = false;
    bool pending_ = false;
    bool placing_ = false;
    bool forgetFrames_ = true;
    int frames_ = 0;
    int completed_ = 0;
    double drawableScale_ = 1;
    LiveResample lastResample_ = LiveResample::none;
    std::shared_ptr<FrameBuffers> buffers_ = std::make_shared<FrameBuffers>();
    std::shared_ptr<Work> work_ = std::make_shared<Work>();
    FrameExecutor executor_ = workerExecutor();
};

}  // namespace pelmora
