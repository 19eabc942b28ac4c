// Drawing a page-wide mask through a canvas transform.

#include "editor/TransformedMask.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "render/ImageEncoders.h"

namespace pelmora {
namespace {

// An affine map of the plane as (a, b, c, d, tx, ty): x' = a·x + c·y + tx, y' = b·x + d·y + ty.
CanvasTransform then(const CanvasTransform& first, const CanvasTransform& second) {
    return {second.a * first.a + second.c * first.b,
            second.b * first.a + second.d * first.b,
            second.a * first.c + second.c * first.d,
            second.b * first.c + second.d * first.d,
            second.a * first.tx + second.c * first.ty + second.tx,
            second.b * first.tx + second.d * first.ty + second.ty};
}

}  // namespace

std::optional<QImage> drawTransformedMask(const QImage& picture, const CanvasTransform& transform,
                                          bool fillWhite, Size oldSize, Size newSize) {
    if (picture.isNull()) return std::nullopt;
    const double W = oldSize.width, H = oldSize.height;
    const double newW = newSize.width, newH = newSize.height;
    const double sx = picture.width() / std::max(W, 1.0);
    const double sy = picture.height() / std::max(H, 1.0);
    // std::round takes halves away from zero.
    const double pw = std::max(std::round(newW * sx), 1.0);
    const double ph = std::max(std::round(newH * sy), 1.0);
    // Checked before anything is allocated: NaN fails every comparison.
    if (!(pw <= kLargestMaskSide) || !(ph <= kLargestMaskSide) ||
        !(pw * ph <= kLargestMaskPixels) || !std::isfinite(W) || !std::isfinite(H))
        return std::nullopt;

    QImage mask(int(pw), int(ph), QImage::Format_Grayscale8);
    if (mask.isNull()) return std::nullopt;
    const uchar fill = fillWhite ? 255 : 0;
    // Newly exposed canvas keeps the fill, so it is never masked out.
    mask.fill(fill);
    // A page without area shows nothing of the picture.
    if (!(W > 0) || !(H > 0)) return mask;

    // Pixels of the picture to points of the old page (it fills the page), onto the new page,
    // to its pixels. QPainter's smooth transforms blur exact quarter turns and mirrors by a
    // shade, so the warp is OpenCV's, which keeps whole-pixel moves exact.
    const CanvasTransform toPage{W / picture.width(), 0, 0, H / picture.height(), 0, 0};
    const CanvasTransform toPixels{pw / std::max(newW, 1.0), 0, 0, ph / std::max(newH, 1.0), 0, 0};
    const CanvasTransform m = then(then(toPage, transform), toPixels);
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || det == 0 || !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return std::nullopt;
    // Between pixel centres: i' + ½ = M (i + ½).
    const cv::Mat matrix = (cv::Mat_<double>(2, 3) << m.a, m.c, m.tx + 0.5 * (m.a + m.c) - 0.5, m.b,
                            m.d, m.ty + 0.5 * (m.b + m.d) - 0.5);
    const QImage grey = picture.format() == QImage::Format_Grayscale8
                            ? picture
                            : picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    const cv::Mat source(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                         std::size_t(grey.bytesPerLine()));
    cv::Mat target(mask.height(), mask.width(), CV_8UC1, mask.bits(),
                   std::size_t(mask.bytesPerLine()));
    try {
        cv::warpAffine(source, target, matrix, target.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(fill));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    // The target wrote into the mask's own rows.
    if (target.data != mask.constBits()) return std::nullopt;
    return mask;
}

std::optional<std::string> renderTransformedMask(const QImage& picture,
                                                 const CanvasTransform& transform, bool fillWhite,
                                                 Size oldSize, Size newSize) {
    const std::optional<QImage> mask =
        drawTransformedMask(picture, transform, fillWhite, oldSize, newSize);
    if (!mask) return std::nullopt;
    return encodePNG(*mask);
}

}  // namespace pelmora
