#pragma once
// One frame of the live raster view: the part of a painting session's raster that the layer
// shows (its crop), at the layer's size on screen, flipped and turned as on the page, centred
// in a drawable of pw x ph pixels. Shrinking averages whole blocks of pixels and then resamples
// the rest with a Lanczos filter; enlarging samples bilinearly. Any thread; the caller holds
// the raster's lock while this reads it.

#include <functional>

#include <QImage>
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

// Working buffers kept between frames, so a warm refresh allocates nothing.
struct LiveRasterScratch {
    cv::Mat reduced;
    cv::Mat resized;
    QImage looked;
};

// Draws the raster (Grayscale8 mask or premultiplied ARGB32 pixels, top row first) into
// `target` (premultiplied ARGB32) at s drawable pixels per point; clear outside the layer.
// Returns the path taken, or none (target left clear) for an empty or non-finite crop or size.
LiveResample drawLiveRaster(const QImage& raster, const LiveRasterPlacement& placement,
                            const RasterLook& look, double s, QImage& target,
                            LiveRasterScratch& scratch);

}  // namespace pelmora
