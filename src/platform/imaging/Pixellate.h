#pragma once
// Mosaic: the picture cut into square cells on a grid through a centre point, each cell filled
// with the mean colour of the pixels whose centres lie in it (transparent pixels count).
//
// With cell size s and centre (cx, cy), cell (i, j) covers [cx + i s, cx + (i + 1) s) x
// [cy + j s, cy + (j + 1) s). The extent grows to the pixels of the whole cells the picture
// touches. A cell size of 1 or less returns the picture unchanged; a non-finite argument gives
// the empty image.

#include "platform/imaging/Image.h"

namespace pelmora {

Image pixellate(const Image& image, ImagePoint centre, double scale);

}  // namespace pelmora
