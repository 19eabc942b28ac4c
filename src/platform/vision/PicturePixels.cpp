/*
 * Turns a QImage into OpenCV matrices that own their pixels, and shrinks such matrices. Colour and
 * grey share one conversion through RGB888, while alpha is read separately, pixel by pixel.
 */
#include "platform/vision/PicturePixels.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace pelmora::PicturePixels {
namespace {

cv::Mat convertedRGB(const QImage& picture, int code) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    // Borrows rgb's memory, and takes its stride because QImage pads rows to 4 bytes: 5 pixels
    // fill 15 bytes of a 16-byte row. cvtColor then writes to separate memory that outlives rgb.
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       std::size_t(rgb.bytesPerLine()));
    cv::Mat out;
    cv::cvtColor(view, out, code);
    return out;
}

}  // namespace

cv::Mat bgrOf(const QImage& picture) {
    return convertedRGB(picture, cv::COLOR_RGB2BGR);
}

cv::Mat greyOf(const QImage& picture) {
    return convertedRGB(picture, cv::COLOR_RGB2GRAY);
}

cv::Mat alphaOf(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    cv::Mat alpha(argb.height(), argb.width(), CV_8U);
    bool seen = false;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = alpha.ptr<uchar>(y);
        for (int x = 0; x < argb.width(); ++x) {
            out[x] = uchar(qAlpha(row[x]));
            seen = seen || out[x] != 255;
        }
    }
    return seen ? alpha : cv::Mat();
}

cv::Mat shrunkTo(const cv::Mat& pixels, int side) {
    const int longer = std::max(pixels.cols, pixels.rows);
    // Shares the input's pixels, so writing to this result changes the source.
    if (longer <= side) return pixels;
    const double k = double(side) / longer;
    cv::Mat small;
    // At side 256, 1000 x 1 scales by 0.256; the height rounds to 0 and is raised to 1, as resize
    // needs a non-empty size.
    cv::resize(pixels, small,
               cv::Size(std::max(1, int(std::lround(pixels.cols * k))),
                        std::max(1, int(std::lround(pixels.rows * k)))),
               0, 0, cv::INTER_AREA);
    return small;
}

}  // namespace pelmora::PicturePixels
