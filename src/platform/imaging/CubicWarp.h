#pragma once
// The bicubic affine warp of float pixels without rotation or shear, as
//   cv::warpAffine(src, dst, inverse, dst.size(), INTER_CUBIC | WARP_INVERSE_MAP,
//                  BORDER_CONSTANT, 0)
// gives for CV_32FC4 pixels: the same sample positions (OpenCV's fixed point, 1/32 pixel
// steps) and the same weights, but applied as two passes of four taps (a row pass, then a
// column pass over the Highway kernel) instead of sixteen taps per pixel. Only the order of
// the float sums differs, so values agree to a few units in the last place. Scratch buffers
// are kept per thread: once warm, a warp allocates nothing. Given its tile's place, a warp
// counts positions from the whole picture's corner (see WarpOrigin).

#include <opencv2/core.hpp>

#include "platform/imaging/AffineWarp.h"

namespace pelmora {

// Writes dst (CV_32FC4, its size kept) from src (CV_32FC4, not overlapping); false, with dst
// untouched, when the map rotates or shears or reaches beyond OpenCV's coordinate range.
bool warpAffineCubicSeparable(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& inverse,
                              const WarpOrigin& origin = {});

// Whether the image graph's bicubic warps take the separable path (on unless a test compares
// it with OpenCV's own warp).
bool separableCubicWarps();
void setSeparableCubicWarps(bool on);

}  // namespace pelmora
