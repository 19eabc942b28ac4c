#pragma once
// The bilinear affine warp of float pixels, giving exactly what
//   cv::warpAffine(src, dst, inverse, dst.size(), INTER_LINEAR | WARP_INVERSE_MAP,
//                  BORDER_CONSTANT, 0)
// gives for CV_32FC4 pixels (sample positions in OpenCV's fixed point, 1/32 pixel steps, its
// weights and its order of sums), but without OpenCV's map blocks and their allocations, and
// with cheaper paths where the map has no rotation or shear. Rows are shared out over the
// thread pool.

#include <opencv2/core.hpp>

namespace pelmora {

// `src` and `dst` are CV_32FC4 and must not overlap; `inverse` maps dst (col, row) to src
// (col, row). `dst` keeps its size.
void warpAffineLinear(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& inverse);

}  // namespace pelmora
