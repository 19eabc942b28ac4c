#include "blocks/BlockRenderer.h"

#include <algorithm>
#include <cmath>

#include "blocks/BlockClock.h"
#include "blocks/BlockSceneCache.h"
#include "platform/core/Finite.h"

namespace pelmora::Blocks {
namespace {

// The open side of a reveal crop.
constexpr double kFar = 1000000;

// The half-plane that uncovers `reveal` of R from its edge (image space, y up).
ImageRect revealCrop(const ImageRect& R, Edge edge, double reveal) {
    switch (edge) {
        case Edge::left:
            return ImageRect::make(-kFar, -kFar, R.x + reveal * R.width + kFar, 2 * kFar);
        case Edge::right: {
            const double from = R.maxX() - reveal * R.width;
            return ImageRect::make(from, -kFar, kFar - from, 2 * kFar);
        }
        case Edge::top: {
            const double from = R.maxY() - reveal * R.height;
            return ImageRect::make(-kFar, from, 2 * kFar, kFar - from);
        }
        case Edge::bottom:
            return ImageRect::make(-kFar, -kFar, 2 * kFar, R.y + reveal * R.height + kFar);
    }
    return ImageRect::empty();
}

// The part's layer as drawn: the live layer at the local time or the part's own, under its
// derived id.
Layer partLayer(const Part& part, std::size_t index, const Layer& blockLayer, double local) {
    Layer layer = part.live ? part.live(local) : part.layer;
    layer.id = partLayerID(index, blockLayer);
    return layer;
}

// The part's raster and the scale it was made at, with its padding in layer points.
struct PartRaster {
    Image image;
    double scale = 1;
    double padding = 0;
};

std::optional<PartRaster> rasterPart(const Part& part, const Layer& layer, const RenderScope& scope,
                                     double k, double local) {
    if (!part.live) {
        if (const std::optional<LayerRaster> raster =
                LayerRasterizer::shared().rasterizeLayer(layer, scope, k)) {
            return PartRaster{Image::fromBitmap(raster->image), LayerRasterizer::quantizeScale(k),
                              raster->padding};
        }
    }
    const LayerPicture picture =
        LayerRasterizer::renderLayer(layer, scope, std::nullopt, local, false, nullptr, k);
    if (picture.image.isEmpty()) return std::nullopt;
    return PartRaster{picture.image, k, picture.padding};
}

}  // namespace

Uuid partLayerID(std::size_t index, const Layer& blockLayer) {
    Uuid id = blockLayer.id;
    const std::uint32_t mix = std::uint32_t(index + 1) * 0x9E3779B1u;
    for (int i = 0; i < 4; ++i) id.bytes[12 + i] ^= std::uint8_t((mix >> (8 * i)) & 0xFF);
    return id;
}

ImageRect toImageRect(const Scene& scene, const Rect& r, double padding, double k) {
    return ImageRect::make(padding + k * r.minX(), padding + k * (scene.size.height - r.maxY()),
                           k * r.width(), k * r.height());
}

LayerPicture renderScene(const Scene& S, const Layer& layer, std::optional<double> time,
                         std::optional<double> duration, const RenderScope& scope, double scale) {
    const double sw = S.size.width, sh = S.size.height;
    const double fw = layer.frame.size.width, fh = layer.frame.size.height;
    // Numbers from a file or the agent may be anything: nothing is sized from a value that
    // is not finite or beyond the renderers' limit.
    if (!(sw > 0) || !(sh > 0) || !(sw <= kLargestSide) || !(sh <= kLargestSide)) return {};
    if (!(fw > 0) || !finite(fw) || !finite(fh) || !(scale > 0) || !finite(scale)) return {};
    if ((time && !finite(*time)) || (duration && !finite(*duration))) return {};
    const double k = scale * fw / sw;
    const double pad = time ? std::ceil(std::max(S.reach, 0.0) * k) : 0;
    const double W = std::round(scale * fw) + 2 * pad;
    const double H = std::round(scale * fh) + 2 * pad;
    if (!finite(k) || !(W >= 1) || !(H >= 1) || !(W <= kLargestSide) || !(H <= kLargestSide))
        return {};

    const Clock clock = makeClock(S, time, duration);
    Image result;
    for (std::size_t i = 0; i < S.parts.size(); ++i) {
        const Part& part = S.parts[i];
        const PropertyValues values = evaluatePart(part, clock);
        if (!isVisible(values)) continue;
        const Layer drawn = partLayer(part, i, layer, clock.local);
        const std::optional<PartRaster> raster = rasterPart(part, drawn, scope, k, clock.local);
        if (!raster) continue;

        // Placed: the raster's origin lies `padding` layer points outside the frame.
        const double rx = pad + k * drawn.frame.minX();
        const double ry = pad + k * (S.size.height - drawn.frame.maxY());
        Affine place = Affine::translation(rx - k * raster->padding, ry - k * raster->padding);
        if (std::abs(raster->scale - k) > 0.0001)
            place = Affine::scale(k / raster->scale, k / raster->scale).then(place);

        // Moved and scaled about the anchor. The reveal is cut before the move so it travels
        // with the part: the move only scales by positive factors and translates, so its
        // half-plane maps to the half-plane cut after one resampling.
        const double sx = values.valueOr(Property::scale) * values.valueOr(Property::scaleX);
        const double sy = values.valueOr(Property::scale) * values.valueOr(Property::scaleY);
        const double dx = k * values.valueOr(Property::x);
        const double dy = -k * values.valueOr(Property::y);
        Affine move;
        const bool moves = sx != 1 || sy != 1 || dx != 0 || dy != 0;
        if (moves) {
            const double fx = rx, fy = ry, w = k * drawn.frame.width(),
                         h = k * drawn.frame.height();
            const double ax = fx + part.origin.x * w;
            const double ay = fy + h - part.origin.y * h;
            move = Affine::translation(-ax, -ay)
                       .then(Affine::scale(std::max(sx, 0.0001), std::max(sy, 0.0001)))
                       .then(Affine::translation(ax + dx, ay + dy));
        }
        Image img = raster->image.transformed(place.then(move), Sampling::highQuality);

        const double reveal = values.valueOr(Property::reveal);
        if (reveal < 0.998) {
            const Rect& within = part.revealRect ? *part.revealRect : drawn.frame;
            const ImageRect crop =
                revealCrop(toImageRect(S, within, pad, k), part.revealFrom, reveal);
            img = img.cropped(moves ? move.mapRect(crop) : crop);
        }
        if (part.window) img = img.cropped(toImageRect(S, *part.window, pad, k));

        const double opacity = values.valueOr(Property::opacity);
        if (opacity < 0.998) {
            ColorMatrix alpha;
            alpha.a = {0, 0, 0, float(opacity)};
            img = img.colorMatrix(alpha);
        }
        result = result.isEmpty() ? img : img.over(result);
    }

    const ImageRect all = ImageRect::make(0, 0, W, H);
    const Image clear = Image::constant({0, 0, 0, 0}).cropped(all);
    const Image picture = result.isEmpty() ? clear : result.over(clear).cropped(all);
    return LayerPicture{picture, pad / std::max(scale, 0.0001)};
}

LayerPicture renderImage(const BlockContent& block, const Layer& layer, std::optional<double> time,
                         std::optional<double> duration, const RenderScope& scope, double scale) {
    const std::shared_ptr<const Scene> scene = Kept::fetchScene(block);
    if (!scene) return {};
    return renderScene(*scene, layer, time, duration, scope, scale);
}

}  // namespace pelmora::Blocks
