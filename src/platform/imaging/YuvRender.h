#pragma once
// A lazy image rendered straight into YUV 4:2:0 planes (BT.709, limited range), as an encoder
// takes them: band after band of rows rendered to bytes while they stay in the processor's
// cache and converted at once, bands side by side on OpenCV's thread pool, without a whole
// BGRA picture in between. The planes are those bgraToYuv420 makes of renderBytes' picture.
// Once warm, rendering allocates no picture-sized memory.

#include "platform/imaging/Image.h"
#include "platform/imaging/YuvConversion.h"

namespace pelmora {

// The image's pixels over (0, 0, width, height), top row first, into `planes` (width × height
// luma, ⌈width / 2⌉ × ⌈height / 2⌉ of each colour difference). False when the render fails.
// With `decodedPlanes` (and even sides), a band of rows that shows a decoded bitmap unchanged at
// an even place in it (Image::fromDecodedBitmap) takes the decoded samples instead: the picture
// it was decoded as, where converting the bitmap back would give it within a step or two of
// rounding and softened colour.
bool renderYuv420(const Image& image, int width, int height, const YuvPlanes& planes,
                  bool decodedPlanes = false);

}  // namespace pelmora
