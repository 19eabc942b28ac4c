#pragma once
// The decoded YUV 4:2:0 picture (8-bit, BT.709, limited range, even sides) that a bitmap was
// converted from, held beside it. A render into an encoder's YUV planes copies its samples
// wherever the image shows the bitmap unchanged, instead of converting the bitmap back: the
// encoder then gets the decoded samples themselves, and only rows drawn over are converted.

#include <cstdint>

#include "platform/imaging/YuvToBgra.h"

namespace pelmora {

struct YuvSource {
    YuvPlanesIn planes{};
    int width = 0;
    int height = 0;
};

// Where a region of an image lies in a YUV source: the column and the row (counted from the
// top) of the region's top-left pixel.
struct YuvRegion {
    const YuvSource* source = nullptr;
    std::int64_t column = 0;
    std::int64_t row = 0;
};

}  // namespace pelmora
