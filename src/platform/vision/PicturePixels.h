#pragma once
// A picture's pixels as the vision code works on them: 8-bit BGR or grey copies, its alpha, and
// a smaller copy for the costly steps. Any thread.

#include <QImage>
#include <opencv2/core.hpp>

namespace pelmora::PicturePixels {

// The picture as 8-bit BGR at its own size (over black where transparent); empty when it
// cannot be converted.
cv::Mat bgrOf(const QImage& picture);
// The same as 8-bit grey.
cv::Mat greyOf(const QImage& picture);
// The picture's alpha (CV_8U, its size) when some pixel is not opaque; empty otherwise.
cv::Mat alphaOf(const QImage& picture);
// The pixels at most `side` long on their longer side (area averaging), each side at least 1;
// the pixels themselves when they are no longer.
cv::Mat shrunkTo(const cv::Mat& pixels, int side);

}  // namespace pelmora::PicturePixels
