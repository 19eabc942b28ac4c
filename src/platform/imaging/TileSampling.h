#pragma once
// Reading a tile between pixel centres, for the imaging library's own neighbourhood operations.

#include <cmath>
#include <cstdint>

#include "platform/imaging/ImageNode.h"

namespace pelmora {

// The premultiplied colour of `tile` at image point (x, y), bilinear between pixel centres and
// transparent beyond the tile. Adds weight x colour to acc.
inline void addBilinear(const Tile& tile, double x, double y, float weight, float* acc) {
    const double fx = x - 0.5, fy = y - 0.5;
    const double ix = std::floor(fx), iy = std::floor(fy);
    const float tx = float(fx - ix), ty = float(fy - iy);
    const std::int64_t x0 = std::int64_t(ix), y0 = std::int64_t(iy);
    const PixelRect& r = tile.rect;
    for (int j = 0; j < 2; ++j) {
        const std::int64_t y = y0 + j;
        if (y < r.y || y >= r.maxY()) continue;
        const float wy = weight * (j ? ty : 1 - ty);
        const float* row = tile.row(y);
        for (int i = 0; i < 2; ++i) {
            const std::int64_t x = x0 + i;
            if (x < r.x || x >= r.maxX()) continue;
            const float w = wy * (i ? tx : 1 - tx);
            const float* p = row + 4 * (x - r.x);
            acc[0] += w * p[0];
            acc[1] += w * p[1];
            acc[2] += w * p[2];
            acc[3] += w * p[3];
        }
    }
}

}  // namespace pelmora
