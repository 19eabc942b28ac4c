#pragma once
// How the rows and columns of a decoded picture are stored relative to how it is shown: the
// eight orientations of camera files, numbered as the files write them.

#include <cstdint>

#include "platform/imaging/Image.h"

namespace pelmora {

enum class ImageOrientation : std::uint8_t {
    up = 1,             // as stored
    upMirrored = 2,     // mirrored left to right
    down = 3,           // turned by 180 degrees
    downMirrored = 4,   // mirrored top to bottom
    leftMirrored = 5,   // mirrored along the main diagonal
    right = 6,          // shown turned 90 degrees clockwise
    rightMirrored = 7,  // mirrored along the other diagonal
    left = 8,           // shown turned 90 degrees counter-clockwise
};

// The picture turned and mirrored so that it shows upright, then moved so that its extent
// starts at (0, 0). A value outside the eight draws the picture as delivered.
Image orientedImage(const Image& image, ImageOrientation orientation);

}  // namespace pelmora
