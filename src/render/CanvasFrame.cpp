#include "render/CanvasFrame.h"

#include <cmath>
#include <cstring>

#include "platform/core/Finite.h"
#include "platform/core/MainQueue.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/LayerCompositor.h"

namespace pelmora {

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
    bitmaps.beginComposition();
    const Image background = bitmaps.backdrop(design.background, W, H);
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
    const Image composite =
        LayerCompositor::composite(design, background, exclude, groups, source, s, unders);
    if (composite.isEmpty() || viewport.isEmpty()) return {};
    // Moved by whole drawable pixels: a shift of less than half a pixel is not worth
    // resampling the whole frame.
    return composite
        .transformed(Affine::translation(-std::round(viewport.x), -std::round(viewport.y)))
        .cropped(ImageRect::make(0, 0, pw, ph));
}

FrameExecutor workerExecutor() {
    return [](std::function<void()> work) { runOnWorker(std::move(work)); };
}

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

void FrameBuffers::run(const std::shared_ptr<FrameBuffers>& buffers, const FrameExecutor& executor,
                       int w, int h, std::function<bool(QImage&)> draw,
                       std::function<void(bool)> landed) {
    executor([buffers, w, h, draw = std::move(draw), landed = std::move(landed)]() mutable {
        QImage& back = buffers->back_;
        if (back.width() != w || back.height() != h) {
            back = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            ++buffers->allocations_;
        }
        const bool drawn = !back.isNull() && draw(back);
        // What the drawing held (pictures, rasters) is let go on the main thread.
        runOnMain([buffers, drawn, landed = std::move(landed), draw = std::move(draw)] {
            if (drawn) std::swap(buffers->front_, buffers->back_);
            landed(drawn);
        });
    });
}

}  // namespace pelmora
