#pragma once
// The dominant colours of a small picture: its opaque-enough pixels counted in 512 coarse
// buckets (the top three bits of each channel) and each bucket averaged, most frequent first;
// equal counts in ascending bucket order. Pure; any thread; callers hand it at most 128 px a
// side.

#include <vector>

#include <QImage>

#include "model/RGBA.h"

namespace pelmora {

// At most `count` colours, opaque. Empty for a picture without pixels, a count of 0 or less,
// or when no pixel's alpha is above 128. Pixels are read premultiplied in sRGB, so a
// half-transparent pixel counts with its darker bytes.
std::vector<RGBA> extractPalette(const QImage& image, int count);

}  // namespace pelmora
