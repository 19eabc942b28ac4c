/*
 * Turns one layer into a picture, and for stills into a cached bitmap. renderLayer draws the
 * content, then applies colour steps, corners, mask, pins and effects in a fixed order, adding up
 * the margin those last two need. Nested pages go back through LayerCompositor with this class as
 * the source of their layers. rasterizeLayer renders at a quantized scale and stores the bitmap
 * with the values lookupCached later compares, and rasterizedSource shrinks it to the scale asked
 * for. The bitmap cache is the main state shared between calls.
 */
#include "render/LayerRasterizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/Hashing.h"
#include "platform/core/CachePurges.h"
#include "platform/core/Finite.h"
#include "render/AdjustmentRender.h"
#include "render/AssetImageCache.h"
#include "render/BitmapRender.h"
#include "render/FillImage.h"
#include "render/FilterLooks.h"
#include "render/ImageOps.h"
#include "render/LayerCompositor.h"
#include "render/LayerEffects.h"
#include "render/RenderSeams.h"

namespace pelmora {
namespace {

// Pictures of 20000 pixels or more on a side are never rendered.
constexpr double kLargestSide = 20000;

// Transparent, but with a real extent: laying a picture over it makes the result span the whole
// rectangle.
Image clearRect(double w, double h) {
    return Image::constant({0, 0, 0, 0}).cropped(ImageRect::make(0, 0, w, h));
}

// Nearest, halves away from zero.
double roundHalfAway(double v) {
    return std::round(v);
}

bool pinsAreFinite(const CornerPins& pins) {
    for (const Point& p : {pins.topLeft, pins.topRight, pins.bottomRight, pins.bottomLeft})
        if (!finite(p.x) || !finite(p.y)) return false;
    return true;
}

Image invertColors(const Image& image) {
    ColorMatrix m;
    m.r = {-1, 0, 0, 0};
    m.g = {0, -1, 0, 0};
    m.b = {0, 0, -1, 0};
    m.bias = {1, 1, 1, 0};
    return image.colorMatrix(m);
}

Image renderNestedDesign(const Design& design, const RenderScope& scope, double time, bool still,
                         int ow, int oh) {
    const double W = design.size.width, H = design.size.height;
    // The negated comparisons also catch NaN. Such a page has no usable size, so the placeholder
    // stands in for it.
    if (!(W > 0) || !(H > 0) || !finite(W) || !finite(H))
        return LayerRasterizer::makePlaceholder(ow, oh);
    // The page is composed at the scale that fits inside the frame, then stretched per axis to
    // fill it. A 1000 x 500 page in a 300 x 300 frame gets k = 0.3, is composed at 300 x 150, and
    // is then doubled in height.
    const double k = std::min(ow / W, oh / H);
    const Image background =
        makeFillImage(design.background, roundHalfAway(W * k), roundHalfAway(H * k));
    // The raised depth travels with the copied scope into every nested layer; renderContent and
    // hasGrain test it to end the recursion.
    RenderScope inner = scope;
    inner.depth = scope.depth + 1;
    // Captures by value, so the source does not depend on this call's locals. Members are drawn
    // directly at k, not taken from the bitmap cache.
    const LayerSource source = [inner, time, still, k](const Layer& layer) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayerShared(layer, inner, time, still, k));
    };
    const Image page = LayerCompositor::composite(design, background, {}, {}, source, k);
    return page
        .transformed(Affine::scale(ow / std::max(W * k, 1.0), oh / std::max(H * k, 1.0)),
                     Sampling::highQuality)
        .cropped(ImageRect::make(0, 0, ow, oh));
}

}  // namespace

LayerRasterizer::LayerRasterizer() : cache_({.totalCost = kCacheCost}) {}

LayerRasterizer& LayerRasterizer::shared() {
    // The instance is deliberately not destroyed: the purge callback keeps a raw pointer to it.
    static LayerRasterizer* const instance = [] {
        auto* made = new LayerRasterizer();
        // A warning-level purge leaves the bitmaps in place; the other levels drop them all.
        CachePurges::shared().fill(CacheSlot::layerImages, [made](PurgeLevel level) {
            if (level != PurgeLevel::warning) made->cache().removeAll();
        });
        followLimitShare(made->cache());
        return made;
    }();
    return *instance;
}

// Rounds up to the next quarter power of two, so nearby zoom levels share a bitmap that is later
// only shrunk, by at most about 16 percent. For 1.5, 4 x log2 is about 2.34, which goes up to 3
// and gives about 1.68. Invalid scales become 1.
double LayerRasterizer::quantizeScale(double scale) {
    if (!(scale > 0) || !finite(scale)) return 1;
    // The tiny subtraction keeps a scale that already sits on a step there when log2 comes out a
    // hair too high.
    return std::exp2(std::ceil(4 * std::log2(scale) - 0.000000001) / 4);
}

// The key names the layer and scale but not the content, so an edited layer replaces its old entry
// instead of adding one. Whether an entry is still current is decided in lookupCached.
std::string LayerRasterizer::makeCacheKey(const Layer& layer, double q) {
    char digits[64];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, q);
    std::string number = error == std::errc() ? std::string(digits, end) : std::string("1.0");
    // Whole numbers are written without a point, so 2 becomes 2.0; the letters tested for exclude
    // exponents, nan and inf.
    if (number.find_first_of(".eEn") == std::string::npos) number += ".0";
    std::string key = layer.id.toString() + "-" + number;
    // Plain pictures get their own entry, so turning effects on and off again can find the plain
    // bitmap still cached.
    if (!layer.effects.hasAnyEffect() && !layer.fillOpacity) key += "-p";
    return key;
}

// The layer stores only the id of its page or scene, so an edit inside it leaves the layer's own
// appearance unchanged. This hash makes such an edit visible to the cache; layers without a
// reference, and missing targets, give 0.
std::uint64_t LayerRasterizer::nestedSignature(const Layer& layer, const RenderScope& scope) {
    if (const Uuid* page = layer.content.get<LayerContent::DesignRef>()) {
        const auto found = scope.designs.find(*page);
        if (found == scope.designs.end()) return 0;
        return hashValue(found->second);
    }
    if (const Uuid* scene = layer.content.get<LayerContent::SceneRef>()) {
        const auto found = scope.scenes.find(*scene);
        if (found == scope.scenes.end()) return 0;
        return hashValue(found->second);
    }
    return 0;
}

// Looks at the layer's own grain, then its filter at an intensity above 0, then the layers of a
// nested page, stopping at the first hit.
bool LayerRasterizer::hasGrain(const Layer& layer, const RenderScope& scope) {
    if (layer.adjustments.grain > 0) return true;
    if (layer.filter && layer.filter->intensity > 0)
        if (const FilterLook* look = FilterLook::find(layer.filter->id); look && look->grainy)
            return true;
    if (const Uuid* page = layer.content.get<LayerContent::DesignRef>()) {
        const auto found = scope.designs.find(*page);
        // Nesting stops after four levels, as drawing does.
        if (found == scope.designs.end() || scope.depth > 3) return false;
        RenderScope inner = scope;
        inner.depth = scope.depth + 1;
        for (const Layer& nested : found->second.layers)
            if (hasGrain(nested, inner)) return true;
    }
    return false;
}

std::optional<std::int64_t> LayerRasterizer::grainStep(const Layer& layer,
                                                       const RenderScope& scope) {
    // No step means that the picture does not depend on the grain time, so its cached bitmap can
    // serve at any moment.
    const std::optional<double> time = currentGrainTime();
    if (!time || !finite(*time) || !hasGrain(layer, scope)) return std::nullopt;
    // Grain changes 24 times a second: times 1.01 and 1.03 both give step 24 and share a bitmap,
    // while 1.05 gives 25.
    const double step = std::floor(24 * *time);
    // Below 9e15 a double still holds every whole number exactly and the cast to int64 is defined.
    if (!(std::abs(step) < 9e15)) return std::nullopt;
    return std::int64_t(step);
}

Image LayerRasterizer::makePlaceholder(double width, double height) {
    return Image::constant({0.2f, 0.24f, 0.4f, 0.6f}).cropped(ImageRect::make(0, 0, width, height));
}

Image LayerRasterizer::cropAndScale(const Image& image, const Rect& crop, double ow, double oh) {
    const ImageRect E = image.extent();
    // An unbounded image has no size for the crop's fractions to refer to, so the result is empty.
    if (!E.isFinite()) return {};
    // The crop is in fractions with y down, while the image has y up, so the lower edge comes from
    // maxY. In a 400-pixel-high image, a crop from 0 to 0.25 starts at y = 300, the top quarter.
    const double x = E.x + crop.minX() * E.width;
    const double y = E.y + (1 - crop.maxY()) * E.height;
    const double w = crop.width() * E.width;
    const double h = crop.height() * E.height;
    // Clamped before resampling, so the picture's edge stays solid up to the frame's edge
    // instead of fading into the clear beyond it.
    return image.cropped(ImageRect::make(x, y, w, h))
        .clampedToExtent()
        .transformed(Affine::translation(-x, -y).then(
                         Affine::scale(ow / std::max(w, 1.0), oh / std::max(h, 1.0))),
                     Sampling::highQuality)
        .cropped(ImageRect::make(0, 0, ow, oh));
}

Image LayerRasterizer::renderContent(const Layer& layer, const RenderScope& scope,
                                     const std::optional<Image>& frame, double time, bool still,
                                     const std::vector<GlyphSampler>* poses, int ow, int oh,
                                     double s, int p) {
    const std::shared_ptr<const RenderSeams> seams = RenderSeams::current();
    const ImageRect out = ImageRect::make(0, 0, ow, oh);
    const auto picture = [&](const Uuid& asset, const Rect& crop) {
        // Asks for enough pixels that the cropped part alone still fills the output: 200 pixels
        // across half the width need a 400-pixel picture. The 0.01 floor limits this to 100 times
        // the output.
        const double size =
            std::max(ow / std::max(crop.width(), 0.01), oh / std::max(crop.height(), 0.01));
        const std::optional<QImage> bitmap = loadAssetImage(asset, size);
        if (!bitmap) return makePlaceholder(ow, oh);
        return cropAndScale(Image::fromBitmap(*bitmap), crop, ow, oh);
    };
    const LayerContent& content = layer.content;
    if (const auto* image = content.get<LayerContent::Image>())
        return picture(image->assetID, image->crop);
    if (const auto* video = content.get<LayerContent::Video>()) {
        // Without a usable frame the video's asset is loaded like a still picture, with the same
        // crop.
        if (frame && !frame->isEmpty()) return cropAndScale(*frame, video->crop, ow, oh);
        return picture(video->assetID, video->crop);
    }
    if (const auto* text = content.get<LayerContent::Text>())
        return seams->text(*text, layer, poses, ow, oh, s, p).cropped(out);
    if (const auto* shape = content.get<LayerContent::Shape>())
        return seams->shape(*shape, ow, oh, s).cropped(out);
    if (const auto* caption = content.get<LayerContent::Caption>())
        return seams->caption(*caption, poses, ow, oh, s, still ? 0 : time, p).cropped(out);
    if (const auto* fill = content.get<LayerContent::Color>()) return makeFillImage(*fill, ow, oh);
    if (const Uuid* page = content.get<LayerContent::DesignRef>()) {
        const auto found = scope.designs.find(*page);
        // Nesting stops after four levels, so a page that shows itself ends.
        if (found == scope.designs.end() || scope.depth > 3) return makePlaceholder(ow, oh);
        return renderNestedDesign(found->second, scope, time, still, ow, oh);
    }
    if (const Uuid* sceneID = content.get<LayerContent::SceneRef>()) {
        const auto found = scope.scenes.find(*sceneID);
        if (found == scope.scenes.end()) return makePlaceholder(ow, oh);
        const Scene3D& scene = found->second;
        // A still shows the scene 35 percent in, but no later than 1.2 seconds: a duration of 2
        // gives 0.7, and one of 10 gives 1.2.
        const double at = still ? std::min(0.35 * scene.duration, 1.2) : time;
        const std::optional<Image> drawn = seams->scene(scene, at, ow, oh);
        if (!drawn || drawn->isEmpty()) return makePlaceholder(ow, oh);
        return drawn->cropped(out);
    }
    if (const auto* block = content.get<LayerContent::Block>())
        return seams->block(*block, layer, scope, s, ow, oh).cropped(out);
    return clearRect(ow, oh);  // audio, group, adjustment
}

// s is pixels per point. ow and oh hold the picture's current size in pixels and grow as steps add
// margin, while the returned padding is in points. An unusable size or position returns an empty
// picture.
LayerPicture LayerRasterizer::renderLayer(const Layer& layer, const RenderScope& scope,
                                          const std::optional<Image>& frame, double time,
                                          bool still, const std::vector<GlyphSampler>* poses,
                                          double s) {
    // Numbers from a file that are not finite draw nothing, before any size is made of them.
    const double w = layer.frame.size.width, h = layer.frame.size.height;
    if (!finite(s) || !(s > 0) || !finite(w) || !finite(h) ||
        (layer.corners && !pinsAreFinite(*layer.corners)))
        return {};
    const std::shared_ptr<const RenderSeams> seams = RenderSeams::current();

    // 1. Text padding, only for posed texts and captions.
    int p = 0;
    if (poses) {
        if (const std::optional<TextStyle> style = layer.content.getTextStyle()) {
            // Room on all sides for glyphs that leave the frame when posed: size 20 at s 2 gives
            // 56 pixels. It enlarges ow and oh but is not part of the returned padding.
            const double padding = roundHalfAway(s * style->size * 1.4);
            if (finite(padding) && padding > 0 && padding < kLargestSide) p = int(padding);
        }
    }
    // At least one pixel, so very thin layers and negative sizes still give a drawable rectangle.
    const double sw = std::max(roundHalfAway(s * w), 1.0);
    const double sh = std::max(roundHalfAway(s * h), 1.0);
    // Checked before ow and oh are converted to int, since converting a double that does not fit
    // is undefined.
    if (!(sw + 2 * p < kLargestSide) || !(sh + 2 * p < kLargestSide)) return {};
    double ow = 2 * p + sw;
    double oh = 2 * p + sh;

    // 2-7. Content and its colour steps.
    Image img = renderContent(layer, scope, frame, time, still, poses, int(ow), int(oh), s, p);
    const Effects& effects = layer.effects;
    // Keying comes first because it compares the content's own colours; after an adjustment or
    // look the key colour would no longer match.
    if (effects.chromaKey) img = applyChromaKey(img, *effects.chromaKey);
    if (!(layer.adjustments == Adjustments::makeDefault()))
        img = seams->adjustments(layer.adjustments, img, s);
    img = seams->look(layer.filter, img);
    if (effects.duotone) img = applyDuotone(img, *effects.duotone);
    if (layer.filters && !layer.filters->empty())
        img = seams->smartFilters(*layer.filters, img.cropped(ImageRect::make(0, 0, ow, oh)), s);

    // 8. Rounded corners.
    if (layer.cornerRadius > 0 && finite(layer.cornerRadius)) {
        // At most half the shorter side, where the corners meet: radius 80 on a 200 x 100 picture
        // becomes 50.
        const double r = float(std::min(0.5 * std::min(ow, oh), s * layer.cornerRadius));
        const Image shape = Image::roundedRectangle(ImageRect::make(0, 0, ow, oh), r, {1, 1, 1, 1});
        if (!shape.isEmpty()) img = img.blendedWithMask(Image(), shape, MaskChannel::alpha);
    }

    // 9. Mask.
    if (layer.mask && layer.mask->enabled) {
        // If the mask's bitmap cannot be loaded, the layer is drawn unmasked.
        if (const std::optional<QImage> bitmap =
                loadAssetImage(layer.mask->assetID, std::max(ow, oh))) {
            Image K = Image::fromBitmap(*bitmap);
            const Rect* crop = nullptr;
            if (const auto* image = layer.content.get<LayerContent::Image>()) crop = &image->crop;
            if (const auto* video = layer.content.get<LayerContent::Video>()) crop = &video->crop;
            // A mask on an image or video goes through the same crop as the picture, so the two
            // stay aligned. On other content it is stretched over the whole output.
            if (crop) {
                K = cropAndScale(K, *crop, ow, oh);
            } else if (bitmap->width() > 0 && bitmap->height() > 0) {
                K = K.transformed(Affine::scale(ow / bitmap->width(), oh / bitmap->height()),
                                  Sampling::highQuality);
            }
            const double f = layer.mask->feather;
            // The edge pixels are extended before the blur, so feathering does not fade the mask
            // along the frame's border.
            if (f > 0 && finite(f))
                K = K.clampedToExtent().gaussianBlurred(s * f).cropped(
                    ImageRect::make(0, 0, ow, oh));
            if (layer.mask->inverted) K = invertColors(K);
            img = img.blendedWithMask(Image(), K);
        }
    }

    // 10.
    img = img.cropped(ImageRect::make(0, 0, ow, oh));
    double e = 0;

    // 11. Corner pins.
    if (layer.corners && !layer.corners->isZero()) {
        const CornerPins& c = *layer.corners;
        // Margin in whole points, so corners dragged outwards stay inside the enlarged rectangle.
        // A largest offset of 12.3 at s 2 gives e = 13 and M = 26, adding 52 pixels to both sides'
        // lengths.
        e = std::ceil(c.getMaxOffset());
        const double M = s * e;
        if (!(ow + 2 * M < kLargestSide) || !(oh + 2 * M < kLargestSide)) return {};
        // Corners are passed clockwise from the top left. Their y offsets are subtracted because
        // pins count downwards and the image upwards.
        img = img.perspective({M + s * c.topLeft.x, M + oh - s * c.topLeft.y},
                              {M + ow + s * c.topRight.x, M + oh - s * c.topRight.y},
                              {M + ow + s * c.bottomRight.x, M - s * c.bottomRight.y},
                              {M + s * c.bottomLeft.x, M - s * c.bottomLeft.y});
        ow += 2 * M;
        oh += 2 * M;
        const ImageRect all = ImageRect::make(0, 0, ow, oh);
        img = img.over(clearRect(ow, oh)).cropped(all);
    }

    // 12. Effects or fill opacity.
    const double d = measurePadding(effects);
    const double a = std::clamp(layer.fillOpacity.value_or(1.0), 0.0, 1.0);
    double padding = e;
    if (effects.hasAnyEffect()) {
        const double D = s * d;
        if (!(ow + 2 * D < kLargestSide) || !(oh + 2 * D < kLargestSide)) return {};
        // insetBy grows the rectangle by D on all sides, so the result starts at (-D, -D); the
        // translation that follows brings it back to the origin. Fill opacity goes in here because
        // the styles must not fade with the pixels.
        img = renderEffects(effects, img, ImageRect::make(0, 0, ow, oh).insetBy(D), s, a);
        img = img.transformed(Affine::translation(D, D));
        ow += 2 * D;
        oh += 2 * D;
        img = img.cropped(ImageRect::make(0, 0, ow, oh));
        // Both margins are in points: pins needing 13 and styles needing 21 report 34.
        padding = e + d;
    } else if (a < 1) {
        img = multiplyAlpha(img, a);
    }
    // The picture always spans its whole nominal rectangle, so placing it centres it right.
    const ImageRect all = ImageRect::make(0, 0, ow, oh);
    if (!(img.extent() == all)) img = img.over(clearRect(ow, oh)).cropped(all);
    return {img, padding};
}

LayerPicture LayerRasterizer::renderLayerShared(const Layer& layer, const RenderScope& scope,
                                                double time, bool still, double scale) {
    return renderLayer(layer, scope, std::nullopt, time, still, nullptr, scale);
}

std::optional<LayerRaster> LayerRasterizer::lookupCached(const Layer& layer,
                                                         const RenderScope& scope, double scale) {
    const double q = quantizeScale(scale);
    const std::optional<std::shared_ptr<const Entry>> entry = cache_.get(makeCacheKey(layer, q));
    if (!entry || !*entry) return std::nullopt;
    const Entry& found = **entry;
    // The key alone does not prove the entry is current. The bitmap is used only if scale, nested
    // content, grain step and the layer's appearance all match; otherwise the caller renders anew.
    if (found.scale != q || found.nested != nestedSignature(layer, scope) ||
        found.grainStep != grainStep(layer, scope) || !(found.key == layer.makeAppearance()))
        return std::nullopt;
    return LayerRaster{found.image, found.padding};
}

std::optional<LayerRaster> LayerRasterizer::rasterizeLayer(const Layer& layer,
                                                           const RenderScope& scope, double scale) {
    if (std::optional<LayerRaster> cached = lookupCached(layer, scope, scale)) return cached;
    const double q = quantizeScale(scale);
    // Drawn as a still at time 0 and at the quantized scale, so requests for nearby scales find
    // the same entry.
    const LayerPicture picture = renderLayer(layer, scope, std::nullopt, 0, true, nullptr, q);
    renders_.fetch_add(1, std::memory_order_relaxed);
    const ImageRect e = picture.image.extent();
    if (!e.isFinite()) return std::nullopt;
    // Rounded up so that a partly covered last row or column is kept: an extent ending at 100.4
    // gives 101 pixels.
    const double w = std::ceil(e.x + e.width), h = std::ceil(e.y + e.height);
    if (!(w > 0) || !(h > 0) || !(w < kLargestSide) || !(h < kLargestSide)) return std::nullopt;
    // The lazy image is actually computed here; the steps before it only describe the picture.
    std::optional<QImage> bitmap = renderCGImage(picture.image, ImageRect::make(0, 0, w, h));
    if (!bitmap) return std::nullopt;
    auto entry = std::make_shared<Entry>();
    entry->key = layer.makeAppearance();
    entry->scale = q;
    entry->image = *bitmap;
    entry->padding = picture.padding;
    entry->nested = nestedSignature(layer, scope);
    entry->grainStep = grainStep(layer, scope);
    // The cost is the bitmap's size in bytes, including row padding, so large pictures use up more
    // of the cache's limit.
    const std::size_t cost =
        std::size_t(bitmap->bytesPerLine()) * std::size_t(std::max(bitmap->height(), 0));
    cache_.put(makeCacheKey(layer, q), std::move(entry), cost);
    return LayerRaster{std::move(*bitmap), picture.padding};
}

std::optional<LayerPicture> LayerRasterizer::rasterizedSource(const Layer& layer,
                                                              const RenderScope& scope, double s,
                                                              double q) {
    const std::optional<LayerRaster> raster = shared().rasterizeLayer(layer, scope, s);
    if (!raster) return std::nullopt;
    Image image = Image::fromBitmap(raster->image);
    // The bitmap was made at quantizeScale(s), so q has to be that same value for the size to come
    // out right. For s = 1.5 and q of about 1.68 the factor is about 0.89. The padding is in
    // points and needs no scaling.
    if (s != q && finite(s) && s > 0)
        image = image.transformed(Affine::scale(s / q, s / q), Sampling::highQuality);
    return LayerPicture{image, raster->padding};
}

}  // namespace pelmora
