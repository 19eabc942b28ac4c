#pragma once
// The frames of the canvas views: what one frame of a page canvas shows, and the one frame in
// flight per view. A frame's image graph is built on the main thread (cheap); its pixels are
// computed on a worker over the view's own pixels only, into a buffer of a pair kept for the
// view, and the view paints it 1:1 when it comes back. No whole-page buffer is ever made.

#include <functional>
#include <memory>
#include <set>

#include <QImage>

#include "model/Design.h"
#include "model/Geometry.h"
#include "model/Uuid.h"
#include "platform/imaging/Image.h"
#include "render/CanvasBitmaps.h"
#include "render/RenderScope.h"

namespace pelmora {

// Drawables wider or higher than this are not drawn.
inline constexpr int kCanvasLargestDrawable = 16384;

// The page region from `visible`'s origin (page points x zoom, y down) at `scale` drawable
// pixels per point, pw x ph pixels, y up: the background and the layers from the canvas
// caches, layers in `exclude` left out. Empty when a number is not finite or the page is.
Image composeCanvasFrame(CanvasBitmaps& bitmaps, const Design& design, const RenderScope& scope,
                         const std::set<Uuid>& exclude, double zoom, const Rect& visible,
                         double scale, int pw, int ph);

// round(scale x side), halves away from zero; none when not finite or beyond `limit`.
std::optional<int> drawablePixels(double scale, double side, int limit);

// Where frame work runs: the worker pool, or a seam that holds it (tests).
using FrameExecutor = std::function<void(std::function<void()>)>;
FrameExecutor workerExecutor();

// The two pixel buffers of a view (premultiplied ARGB32): the one shown and the one the frame
// in flight is drawn into. Shared with the frame in flight, so a view released meanwhile
// leaves the worker a live buffer. Buffers are reused while the size stays.
class FrameBuffers {
public:
    const QImage& front() const { return front_; }
    // Runs `draw` on the executor into the back buffer sized w x h, then, on the main thread,
    // shows it when drawn and calls `landed` with whether it was. `landed` always runs.
    static void run(const std::shared_ptr<FrameBuffers>& buffers, const FrameExecutor& executor,
                    int w, int h, std::function<bool(QImage&)> draw,
                    std::function<void(bool)> landed);
    // Buffers allocated since made (tests check that warm frames allocate nothing).
    int allocations() const { return allocations_; }

private:
    QImage front_;
    QImage back_;
    int allocations_ = 0;
};

// Renders the image over (0, 0, w, h) (y up, row 0 the top) into a premultiplied ARGB32
// buffer of that size; an empty image leaves it clear.
bool drawFrame(const Image& image, QImage& target);

}  // namespace pelmora
