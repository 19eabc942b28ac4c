#pragma once
// The page canvas: one design page's visible part, composed from the canvas caches and drawn
// without ever waiting for a layer to rasterise. The design canvas places one over each page
// that shows, sized to the visible part, and draws its overlays above; the canvas takes no
// mouse events, so clicks reach the views under it.
//
// Redraws are coalesced to one per turn of the event loop, and at most one frame per view is
// in flight: a frame's pixels are computed on a worker and shown 1:1 when they come back.

#include <set>

#include <QImage>
#include <QWidget>

#include "model/Design.h"
#include "model/Geometry.h"
#include "model/Uuid.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/RenderScope.h"

namespace pelmora {

class PageCanvas : public QWidget, public CanvasView {
    Q_OBJECT

public:
    // What the design canvas hands over on every update.
    struct Content {
        Design design;
        RenderScope scope;
        double zoom = 1;  // screen points per page point
        // The part of the page the view covers: page points x zoom, origin at the page's
        // top-left corner, y down. The view has its size.
        Rect visible;
        std::set<Uuid> exclude;  // layers not drawn (the text being edited in place)
    };

    // `bitmaps`: the caches to draw from (the application's when none is given).
    explicit PageCanvas(QWidget* parent = nullptr, CanvasBitmaps* bitmaps = nullptr);
    ~PageCanvas() override;

    // Copies the content and asks for a redraw; nothing is compared.
    void updateView(Content content);
    // One redraw at the next turn of the event loop, however often asked.
    void scheduleRedraw() override;
    // Draws one frame now if possible: with a frame in flight, one more follows it.
    void render();

    const Design& shownDesign() const override { return content_.design; }
    const Content& content() const { return content_; }
    // Drawable pixels per point: the window's device pixel ratio, 2 without a window.
    double backingScale() const;

    bool isScheduled() const { return scheduled_; }
    bool isInFlight() const { return inFlight_; }
    bool isPending() const { return pending_; }
    // Frames started and frames completed since the view was made.
    int frameCount() const { return frames_; }
    int completedCount() const { return completed_; }
    // The pixels shown (premultiplied ARGB32, one per drawable pixel) and their scale.
    const QImage& drawable() const { return buffers_->front(); }
    double drawableScale() const { return drawableScale_; }
    const FrameBuffers& buffers() const { return *buffers_; }

    // Where frames are computed (the worker pool by default).
    void setFrameExecutor(FrameExecutor executor) { executor_ = std::move(executor); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void frameCompleted(bool drawn, double scale);

    Content content_;
    CanvasBitmaps* bitmaps_;
    bool inFlight_ = false;
    bool pending_ = false;
    bool scheduled_ = false;
    int frames_ = 0;
    int completed_ = 0;
    double drawableScale_ = 1;
    std::shared_ptr<FrameBuffers> buffers_ = std::make_shared<FrameBuffers>();
    FrameExecutor executor_ = workerExecutor();
};

}  // namespace pelmora
