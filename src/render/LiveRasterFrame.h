#pragma once
// One frame of the live raster view: the part of a painting session's raster that the layer
// shows (its crop), at the layer's size on screen, flipped and turned as on the page, centred
// in a drawable of pw x ph pixels. Shrinking averages whole blocks of pixels and then resamples
// the rest with a Lanczos filter; enlarging samples bilinearly. Any thread; the caller holds
// the raster's lock while this reads it.

#include <functional>
#include <optional>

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
// pixels changed since the frame before.
struct LiveRasterScratch {
    cv::Mat reduced;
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
};

// Draws the raster (Grayscale8 mask or premultiplied ARGB32 pixels, top row first) into
// `target` (premultiplied ARGB32) at s drawable pixels per point; clear outside the layer.
// Returns the path taken, or none (target left clear) for an empty or non-finite crop or size.
// `changed` is what changed in the raster (its pixels) since the frame `scratch` last drew;
// none when that is not known (everything is drawn afresh).
LiveResample drawLiveRaster(const QImage& raster, const LiveRasterPlacement& placement,
                            const RasterLook& look, double s, QImage& target,
                            LiveRasterScratch& scratch,
                            const std::optional<QRect>& changed = std::nullopt);

}  // namespace pelmora
