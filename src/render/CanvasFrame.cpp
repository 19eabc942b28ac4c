/*
 * Builds the page canvas picture for one frame and gets it into a buffer that can be shown.
 * composeCanvasFrame runs on the main thread, since it draws on CanvasBitmaps throughout: it
 * composes in page pixels with y up, then shifts and crops the result to the frame. While one
 * layer moves alone it first tries to lay that layer over kept pixels, and otherwise composites
 * everything. drawFrame turns such an image into pixels, and FrameBuffers::run hands drawing to an
 * executor and swaps the buffers back on the main thread.
 */
#include "render/CanvasFrame.h"

#include <cmath>
#include <cstring>

#include "model/Hashing.h"
#include "platform/core/Finite.h"
#include "platform/core/MainQueue.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/MovingLayerFrame.h"
#include "render/LayerCompositor.h"

namespace pelmora {
namespace {

// What besides the moving layer's own picture and placement a frame shows.
struct AroundKey {
    // Hashes of the pictures handed out for the parts below and above the moving layer; its own
    // are left out, so a new raster of it keeps the key.
    std::uint64_t underPictures = 0, abovePictures = 0;
    // The shift into the frame, the page size in pixels and the pixels per page point: scrolling
    // by a whole pixel or zooming changes the key.
    double dx = 0, dy = 0, width = 0, height = 0, scale = 0;
};

// The frame drawn over kept pixels when one layer moves alone and nothing drawn otherwise
// than source-over above it meets it; the empty image when it can't be (yet).
Image movingLayerFrame(CanvasBitmaps& bitmaps, const LayerCompositor::Split& split,
                       const Uuid& moving, const std::function<Image(const Image&)>& toFrame,
                       int pw, int ph, const AroundKey& around, bool missed) {
    // Parts drawn from fallbacks are about to change.
    if (missed || split.under.isEmpty()) return {};
    const Image layer = toFrame(split.layer);
    // The layer's reach, a pixel of resampling around its extent included.
    const ImageRect reach = split.layer.extent().insetBy(-2);
    // A blend above the layer depends on the pixels the layer covers, so pixels kept without it
    // can't stand in where the two meet.
    for (const ImageRect& e : split.blendedAbove) {
        if (!reach.intersected(e).isEmpty()) return {};
    }
    Hasher h;
    hashMember(h, moving);
    h.combine(around.underPictures);
    h.combine(around.abovePictures);
    h.combine(split.underPlacement);
    h.combine(split.abovePlacement);
    h.combine(around.dx);
    h.combine(around.dy);
    h.combine(around.width);
    h.combine(around.height);
    h.combine(around.scale);
    h.combine(std::int64_t(pw));
    h.combine(std::int64_t(ph));
    const Image under = toFrame(split.under);
    const Image above = toFrame(split.above);
    // The lambda holds references to this call's arguments, so it is usable only until keptAround
    // returns.
    const std::shared_ptr<const KeptAroundLayer> kept = bitmaps.keptAround(
        moving, h.finalize(), under, above,
        [&] { return toFrame(split.withoutLayer ? split.withoutLayer() : Image()); },
        PixelRect{0, 0, pw, ph});
    if (!kept) return {};
    return layerOverKept(kept, layer, split.blend);
}

}  // namespace

// Rounds halves away from zero: scale 1.5 and side 333 give 499.5, hence 500. The limit itself is
// allowed, and the range is checked before the cast because converting an out-of-range double to
// int is undefined.
std::optional<int> drawablePixels(double scale, double side, int limit) {
    const double v = std::round(scale * side);
    if (!finite(v) || v > limit || v < 0) return std::nullopt;
    return int(v);
}

Image composeCanvasFrame(CanvasBitmaps& bitmaps, const Design& design, const RenderScope& scope,
                         const std::set<Uuid>& exclude, double zoom, const Rect& visible,
                         double scale, int pw, int ph) {
    // Checked before any conversion: a number that is not finite draws nothing.
    if (!finite(zoom) || !finite(scale) || !finite(visible.origin.x) || !finite(visible.origin.y) ||
        !finite(visible.size.width) || !finite(visible.size.height) || !finite(design.size.width) ||
        !finite(design.size.height) || pw <= 0 || ph <= 0) {
        return {};
    }
    const double s = zoom * scale;
    const double W = std::round(s * design.size.width);
    const double H = std::round(s * design.size.height);
    if (!finite(W) || !finite(H) || !(W > 0) || !(H > 0)) return {};
    // Must come before the first picture is asked for, as the hashes and misses taken below count
    // from here.
    bitmaps.beginComposition();
    const Image background = bitmaps.backdrop(design.background, W, H);
    // `visible` is in zoomed view points with y down, so only `scale` applies to it. With zoom 2,
    // scale 2, page height 800 and a visible part from y 100 to 400, the viewport's lower edge is
    // 4 * 800 - 2 * 400 = 2400 page pixels up.
    const Rect v = visible.standardized();
    const ImageRect viewport =
        ImageRect::make(scale * v.origin.x, s * design.size.height - scale * v.maxY(), pw, ph);
    const ImageRect page = ImageRect::make(0, 0, W, H);
    const LayerSource source = [&](const Layer& layer) {
        return bitmaps.layerImage(layer, scope, s);
    };
    const GroupCache groups = [&](const Layer& group, std::uint64_t signature,
                                  const std::function<Image()>& build) {
        return bitmaps.groupImage(group, signature, build, page, viewport);
    };
    const BackdropCache unders = [&](const Layer& adjustment, std::uint64_t signature,
                                     const Image& backdrop) {
        return bitmaps.underImage(adjustment, signature, backdrop, page, viewport);
    };
    // Moved by whole drawable pixels: a shift of less than half a pixel is not worth
    // resampling the whole frame.
    const double dx = -std::round(viewport.x), dy = -std::round(viewport.y);
    const auto toFrame = [&](const Image& image) {
        return image.transformed(Affine::translation(dx, dy))
            .cropped(ImageRect::make(0, 0, pw, ph));
    };
    if (viewport.isEmpty()) return {};
    if (const std::optional<Uuid> moving =
            bitmaps.movingLayer(design.id, LayerCompositor::topPlacements(design, exclude))) {
        bool underMissed = false, aboveMissed = false, ignored = false;
        std::uint64_t underPictures = 0;
        int parts = 0;
        // Called as compositeAround passes from one part to the next. The first call closes the
        // part under the layer and keeps its hash; later calls only reset the running hash, so the
        // takePictures after the composite covers just what came last. A fallback of the moving
        // layer itself lands in `ignored` and does not rule out the kept pixels.
        const auto parted = [&] {
            const std::uint64_t h = bitmaps.takePictures(parts == 0 ? underMissed : ignored);
            if (parts++ == 0) underPictures = h;
        };
        if (const std::optional<LayerCompositor::Split> split = LayerCompositor::compositeAround(
                design, background, exclude, groups, source, s, unders, *moving, parted)) {
            const std::uint64_t abovePictures = bitmaps.takePictures(aboveMissed);
            if (const Image fast = movingLayerFrame(bitmaps, *split, *moving, toFrame, pw, ph,
                                                    {underPictures, abovePictures, dx, dy, W, H, s},
                                                    underMissed || aboveMissed);
                !fast.isEmpty()) {
                return fast;
            }
            // The parts are already composed, so they are joined here rather than composited a
            // second time.
            const Image whole = split->whole();
            if (whole.isEmpty()) return {};
            return toFrame(whole);
        }
    }
    const Image composite =
        LayerCompositor::composite(design, background, exclude, groups, source, s, unders);
    if (composite.isEmpty()) return {};
    return toFrame(composite);
}

FrameExecutor workerExecutor() {
    return [](std::function<void()> work) { runOnWorker(std::move(work)); };
}

// Refuses other formats because the bytes are written as premultiplied BGRA, which is how this
// format lies in memory on little-endian machines. An empty image still clears the target, which
// may hold an older frame.
bool drawFrame(const Image& image, QImage& target) {
    if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (image.isEmpty()) {
        target.fill(Qt::transparent);
        return true;
    }
    const PixelRect rect{0, 0, target.width(), target.height()};
    return renderBytes(image, rect, target.bits(), std::size_t(target.bytesPerLine()),
                       ByteOrder::bgra);
}

// The shared pointer keeps the buffers alive until the work has landed. `back_` is used without a
// lock, so the next run has to wait for `landed`.
void FrameBuffers::run(const std::shared_ptr<FrameBuffers>& buffers, const FrameExecutor& executor,
                       int w, int h, std::function<bool(QImage&)> draw,
                       std::function<void(bool)> landed) {
    executor([buffers, w, h, draw = std::move(draw), landed = std::move(landed)]() mutable {
        QImage& back = buffers->back_;
        // After a resize each of the two buffers is replaced when its turn as back buffer comes,
        // so the size change costs two allocations spread over two frames.
        if (back.width() != w || back.height() != h) {
            back = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            ++buffers->allocations_;
        }
        // A failed allocation leaves a null image, which counts as not drawn; its zero size makes
        // the next run try again.
        const bool drawn = !back.isNull() && draw(back);
        // What the drawing held (pictures, rasters) is let go on the main thread.
        runOnMain([buffers, drawn, landed = std::move(landed), draw = std::move(draw)] {
            // Swapped before `landed` so the callback finds the new frame in front; when drawing
            // failed, the previous frame stays there.
            if (drawn) std::swap(buffers->front_, buffers->back_);
            landed(drawn);
        });
    });
}

}  // namespace pelmora
