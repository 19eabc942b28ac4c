#pragma once
// One frame of the live raster view: the part of a painting session's raster that the layer
// shows (its crop), at the layer's size on screen, flipped and turned as on the page, centred
// in a drawable of pw x ph pixels. Shrinking averages whole blocks of pixels and then resamples
// the rest with a Lanczos filter; enlarging samples bilinearly. Any thread; the caller holds
// the raster's lock while this reads it.

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>
#include <opencv2/core.hpp>

#include "model/Geometry.h"

namespace pelmora {

// A look of the raster's pixels (the mask tint): `in` grey or premultiplied ARGB32, `out`
// premultiplied ARGB32 of the same size, reallocated by the look only when its size differs.
using RasterLook = std::function<void(const QImage& in, QImage& out)>;

struct LiveRasterPlacement {
    Rect crop{{0, 0}, {1, 1}};  // fractions of the raster, origin top-left, y down
    Size size;                  // the layer on screen, points
    bool flipX = false;
    bool flipY = false;
    double rotation = 0;  // degrees, clockwise
};

enum class LiveResample { none, lanczos, affine };

// Working buffers kept between frames, so a warm refresh allocates nothing. A shrinking frame
// keeps the raster averaged over whole blocks, tile by tile, and redoes only the tiles whose
// pixels changed since the frame before; every later step (the Lanczos filter, the look, the
// placement) then redoes only what those pixels reach, so a dab costs what it covers and not
// what the frame shows.
struct LiveRasterScratch {
    cv::Mat reduced;
    cv::Mat across;  // the Lanczos filter's first pass: along rows only
    // One band of each pass, with its margins.
    cv::Mat acrossBand, resizedBand;
    cv::Mat resized;
    QImage looked;
    // What `reduced` was made from: the raster's memory, the region and the block sizes.
    const void* reducedFrom = nullptr;
    cv::Rect reducedRegion;
    int blockX = 0;
    int blockY = 0;
    // Tiles redone by the last frame, of how many.
    int tilesRedone = 0;
    int tileCount = 0;

    // What the frames were drawn from (raster, placement, scale, frame size, look); a frame of
    // anything else is drawn afresh.
    struct FrameKey {
        const void* memory = nullptr;
        int width = 0, height = 0, format = 0;
        double x0 = 0, y0 = 0, cw = 0, ch = 0, K = 0, L = 0, rotation = 0;
        bool flipX = false, flipY = false, look = false;
        int targetWidth = 0, targetHeight = 0;
        bool operator==(const FrameKey&) const = default;
    };
    std::optional<FrameKey> key;
    // The frame buffers drawn with this scratch (a view alternates two): each holds the frame of
    // `key` but for `stale`, what later frames drew into the other buffer.
    struct Drawn {
        const void* bits = nullptr;
        QRect stale;
    };
    std::array<Drawn, 2> targets;
    // Frame pixels the last frame drew, which are all that changed since the frame before it
    // (the whole frame when it was drawn afresh).
    QRect redrawn;
    // Frame tiles redrawn by the last frame, of how many.
    int frameTilesRedone = 0;
    int frameTileCount = 0;
    std::vector<cv::Rect> frameTiles;  // kept so a warm frame allocates nothing

    // Forgets every frame drawn: the next one is drawn whole.
    void forgetFrames() {
        reducedFrom = nullptr;
        key.reset();
        targets = {};
    }
};

// Draws the raster (Grayscale8 mask or premultiplied ARGB32 pixels, top row first) into
// `target` (premultiplied ARGB32) at s drawable pixels per point; clear outside the layer.
// Returns the path taken, or none (target left clear) for an empty or non-finite crop or size.
// `changed` is what changed in the raster (its pixels) since the frame `scratch` last drew;
// none when that is not known (everything is drawn afresh). `target` is drawn whole the first
// time, and afterwards only where the raster changed since it was last drawn (with this
// scratch), so whoever owns it leaves its pixels alone between frames. A look is per pixel.
LiveResample drawLiveRaster(const QImage& raster, const LiveRasterPlacement& placement,
                            const RasterLook& look, double s, QImage& target,
                            LiveRasterScratch& scratch,
                            const std::optional<QRect>& changed = std::nullopt);

}  // namespace pelmora
