#pragma once
// How far a render of a lazy image reaches around the rows it is asked for: what a caller that
// renders a picture band by band recomputes of each band's neighbours.

#include <cstdint>

#include "platform/imaging/Image.h"

namespace pelmora {

// How many rows above or below a band of `rect` the image's graph reads (0 for point
// operations over bitmaps).
std::int64_t renderReach(const Image& image, const PixelRect& rect);

}  // namespace pelmora
