#pragma once
// The vector form of the liquify field's remap tables (render/LiquifyField.cpp), compiled for
// every instruction set and chosen at the first call. Whole vectors only: the result is how many
// columns were done, the caller does the rest with the per-pixel code, which every width matches
// bit for bit.

#include <cstdint>

namespace pelmora::kernels {

// Column c of a bitmap row at fy samples (sx, sy) = ((fx0 + float(c)) - pixelX[c], fy -
// pixelY[c]). Inside (-1 < sx < width, -1 < sy < height), clamped to 0...width - 1 and
// 0...height - 1, ix = int(cx 32 + 0.5) and iy alike: whole[2c], whole[2c + 1] = ix >> 5, iy >> 5
// (held to 16 bits) and fraction[c] = (iy & 31) << 5 | (ix & 31) (OpenCV's remap tables);
// outside, -4, -4 and 0.
int liquifyMapRow(const float* pixelX, const float* pixelY, int columns, float fx0, float fy,
                  float width, float height, std::int16_t* whole, std::uint16_t* fraction);

}  // namespace pelmora::kernels
