#pragma once
// The edge treatment every subject cut shares: of GrabCut's foreground the largest connected
// part with the large parts beside it, holes filled; then, at the picture's size, edges that
// follow the picture's own (guided filter) firmed to a soft edge of a pixel or two.

#include <opencv2/core.hpp>

namespace pelmora::SubjectEdges {

// The largest part of `cut` (CV_8U, 255 on) with the parts beside it of at least 15 % of its
// size, holes (background parts touching no edge of the picture) filled; empty when `cut` has
// no part at all.
cv::Mat keptParts(const cv::Mat& cut);

// The small binary mask `kept` at the size of `bgr` (CV_8U 0...255), its edges following the
// picture's and soft over a pixel or two.
cv::Mat atPictureSize(const cv::Mat& kept, const cv::Mat& bgr);

}  // namespace pelmora::SubjectEdges
