#pragma once
// An image whose pixels over one region are already known: renders read them from memory
// there instead of computing the image again, and compute it as usual elsewhere. The canvas
// keeps what lies under an adjustment layer this way, so a slider step re-applies only the
// adjustment and what lies above it.

#include <opencv2/core.hpp>

#include "platform/imaging/Image.h"

namespace pelmora {

// `image`, with `pixels` (CV_32FC4, premultiplied, top row first: what renderPixels gives for
// `rect`) standing for its pixels over `rect`. The pixels are shared, not copied: the caller
// must not change them afterwards. The image itself when the pixels don't match the rect.
Image withHeldRegion(const Image& image, const PixelRect& rect, const cv::Mat& pixels);

}  // namespace pelmora
