#pragma once
// A Gaussian blur of a picture whose edge pixels repeat beyond its extent, cropped back to the
// extent: what image.clampedToExtent().gaussianBlurred(sigma).cropped(image.extent()) gives,
// without the copy of the picture with its repeated margin. The filter reads the picture's
// own pixels and repeats them at its edges as it reads.

#include "platform/imaging/Image.h"

namespace pelmora {

Image edgeRepeatedBlur(const Image& image, double sigma);

}  // namespace pelmora
