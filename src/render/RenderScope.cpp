/*
 * Draws whole pages by compositing their layers over a background filled at the rounded page size.
 * Each entry point hands the compositor a callback that supplies one layer's picture, either drawn
 * fresh for a bitmap or taken through the layer cache for a lazy image.
 */
#include "render/RenderScope.h"

#include <cmath>

#include "render/BitmapRender.h"
#include "render/FillImage.h"
#include "render/LayerCompositor.h"
#include "render/LayerRasterizer.h"

namespace pelmora {
namespace {

Image makeBackground(const Design& design, double k) {
    return makeFillImage(design.background, std::round(k * design.size.width),
                         std::round(k * design.size.height));
}

}  // namespace

std::optional<QImage> RenderScope::renderDesign(const Design& design, const RenderScope& scope,
                                                double m) {
    // The smaller ratio keeps both sides within m: a 1000 x 500 page at m = 200 gets k = 0.2, so
    // 200 x 100.
    const double k = std::min(m / design.size.width, m / design.size.height);
    return renderDesignAtScale(design, scope, k);
}

std::optional<QImage> RenderScope::renderDesignAtScale(const Design& design,
                                                       const RenderScope& scope, double k) {
    if (!std::isfinite(k) || !(k > 0)) return std::nullopt;
    const LayerSource source = [&scope, k](const Layer& layer) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayerShared(layer, scope, 0, true, k));
    };
    const Image image =
        LayerCompositor::composite(design, makeBackground(design, k), {}, {}, source, k);
    if (image.isEmpty()) return std::nullopt;
    return renderCGImage(image);
}

Image RenderScope::renderDesignCached(const Design& design, const RenderScope& scope, double k) {
    if (!std::isfinite(k) || !(k > 0)) return {};
    // Layers are rasterized at the quantized scale while the page itself is still composited at k,
    // so the callback needs both.
    const double q = LayerRasterizer::quantizeScale(k);
    const LayerSource source = [&scope, k, q](const Layer& layer) {
        return LayerRasterizer::rasterizedSource(layer, scope, k, q);
    };
    return LayerCompositor::composite(design, makeBackground(design, k), {}, {}, source, k);
}

}  // namespace pelmora
