#pragma once
// Random-looking noise that is the same wherever and whenever it is drawn.

#include <cstdint>

#include "platform/imaging/Image.h"

namespace pelmora {

// An infinite image whose every pixel has r, g, b and a in [0, 1) drawn by hashToUnit from the
// pixel's coordinates and the stream (premultiplied as such: colour at most alpha is not
// promised; callers take the channels they need, as grain does with one).
Image makeNoiseImage(std::int64_t stream);

}  // namespace pelmora
