#pragma once
// Turns one layer into a picture: its content at an output pixel size, then its chroma key,
// adjustments, look, duotone, smart filters, rounded corners, mask, corner pins and effects
// (or fill opacity). The picture's extent starts at (0, 0) and is the layer's frame at the
// render scale grown on every side by a padding for the pins and the effects. Position,
// rotation, flips, opacity and blend mode are the compositor's.
//
// One shared instance keeps rendered layers as 8-bit bitmaps at quarter-octave scales in a
// cost-limited cache (160 MiB), so moving, turning, fading or zooming a layer renders nothing
// again. Rendering holds no state and runs on any thread; the cache is thread-safe.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/Layer.h"
#include "platform/core/CostCache.h"
#include "platform/imaging/Image.h"
#include "render/RenderScope.h"

namespace pelmora {

class GlyphSampler;

// A layer's picture at a scale and its padding in layer points.
struct LayerPicture {
    Image image;
    double padding = 0;
    // Factors the picture is drawn enlarged by when it is placed (a raster made at a nearby
    // scale), so that it is resampled once, with the placement.
    double stretchX = 1;
    double stretchY = 1;
    Sampling sampling = Sampling::highQuality;
};

// A cached layer bitmap and its padding in layer points.
struct LayerRaster {
    QImage image;
    double padding = 0;
};

class LayerRasterizer {
public:
    static constexpr std::size_t kCacheCost = 167772160;  // 160 MiB

    struct Entry {
        LayerAppearance key;
        double scale = 0;
        QImage image;
        double padding = 0;
        std::uint64_t nested = 0;
        // floor(24 t) of the grain time the raster was drawn at, for layers whose film grain
        // moves with the frame; none for the others.
        std::optional<std::int64_t> grainStep;
    };
    using Cache = CostCache<std::string, std::shared_ptr<const Entry>>;

    // The one instance; made on first use, which also fills the layer images' purge slot.
    static LayerRasterizer& shared();

    // 2^(ceil(4 log2 s - 1e-9) / 4): up to the next quarter octave; 1 for s <= 0 or NaN.
    static double quantizeScale(double scale);
    // "<UUID>-<quantized scale>" plus "-p" for a layer without effects and fill opacity; the
    // scale in the shortest form that reads back as the same number ("1.0" for whole ones).
    static std::string makeCacheKey(const Layer& layer, double quantizedScale);
    // A hash of the page or 3D scene a layer shows, as the scope holds it; 0 otherwise.
    static std::uint64_t nestedSignature(const Layer& layer, const RenderScope& scope);
    // True when the layer (or a page it shows) lays film grain, by its adjustments or look.
    static bool hasGrain(const Layer& layer, const RenderScope& scope);
    // The grain step a raster of the layer is drawn at now: floor(24 t) of the grain time
    // bound on this thread for a grainy layer, none otherwise. A grainy layer's raster is
    // kept for one step of its grain, so the grain moves while still layers stay cached.
    static std::optional<std::int64_t> grainStep(const Layer& layer, const RenderScope& scope);
    // The translucent blue-grey that stands for a missing asset, page or scene.
    static Image makePlaceholder(double width, double height);
    // The unit-rectangle crop (origin top-left, y down) of the picture scaled to (ow, oh).
    static Image cropAndScale(const Image& image, const Rect& crop, double ow, double oh);

    // The layer drawn at `scale`. `frame` is a video layer's current frame; `poses` animate a
    // text's glyphs (they add a padding of round(s x font size x 1.4) pixels that the returned
    // padding leaves out). A frame, scale or pin that is not a finite number draws nothing.
    static LayerPicture renderLayer(const Layer& layer, const RenderScope& scope,
                                    const std::optional<Image>& frame, double time, bool still,
                                    const std::vector<GlyphSampler>* poses, double scale);
    // The content alone at (ow, oh) pixels with text padding p.
    static Image renderContent(const Layer& layer, const RenderScope& scope,
                               const std::optional<Image>& frame, double time, bool still,
                               const std::vector<GlyphSampler>* poses, int ow, int oh, double s,
                               int p);
    // renderLayer without a video frame or poses.
    static LayerPicture renderLayerShared(const Layer& layer, const RenderScope& scope, double time,
                                          bool still, double scale);

    // The still layer at quantizeScale(scale), from the cache or rendered and cached. None
    // when the picture is empty, 20000 pixels or more on a side, or cannot be made.
    std::optional<LayerRaster> rasterizeLayer(const Layer& layer, const RenderScope& scope,
                                              double scale);
    // The cached raster when it is still valid; never renders.
    std::optional<LayerRaster> lookupCached(const Layer& layer, const RenderScope& scope,
                                            double scale);
    // rasterizeLayer at q as an image, scaled by s / q when they differ.
    static std::optional<LayerPicture> rasterizedSource(const Layer& layer,
                                                        const RenderScope& scope, double s,
                                                        double q);

    Cache& cache() { return cache_; }
    // Renders made by rasterizeLayer since the process started (cache misses).
    std::size_t renderCount() const { return renders_.load(); }

    LayerRasterizer();

private:
    Cache cache_;
    std::atomic<std::size_t> renders_{0};
};

}  // namespace pelmora
