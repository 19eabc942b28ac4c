/*
 * Previews a cut-out under refinement by layering a picture and its ghost through a mask.
 * makeCutoutPreview runs the chain: scaleMaskCrop stretches the mask to the picture, composeCutout
 * blends the two, and cropPixels picks the pixels to cut from the result. QPainter does the
 * blending and OpenCV the stretching, both on QImage memory. Nothing is kept between calls;
 * buffers that should survive belong to the caller.
 */
#include "render/CutoutComposite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pelmora {
namespace {

constexpr int kCutoutLargestPreviewSide = 20000;

// The grey memory read as coverage: no copy.
QImage cutoutCoverageView(const QImage& grey) {
    // The view borrows the pixels, so `grey` must outlive it and stay unmodified meanwhile.
    return QImage(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine(),
                  QImage::Format_Alpha8);
}

}  // namespace

void composeCutout(const QImage& picture, const QImage& mask, QImage& out) {
    if (out.size() != picture.size() || out.format() != QImage::Format_ARGB32_Premultiplied)
        out = QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || picture.isNull()) return;
    const QImage* source = &picture;
    QImage converted;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied) {
        converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        source = &converted;
    }
    // Strides may differ between the two images, so rows are copied one by one at the shorter
    // stride.
    const qsizetype rowBytes = std::min(out.bytesPerLine(), source->bytesPerLine());
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.scanLine(y), source->constScanLine(y), std::size_t(rowBytes));
    if (mask.size() != picture.size() || mask.format() != QImage::Format_Grayscale8) return;
    QPainter p(&out);
    // Shown parts: the picture through the mask.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // DestinationIn multiplies what is already in `out` by the mask's coverage, so the plain copy
    // above must come first.
    p.drawImage(0, 0, cutoutCoverageView(mask));
    // Hidden parts: the ghost under what shows.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.setOpacity(kCutoutGhostOpacity);
    // The ghost fills only what the mask left open. For an opaque pixel, half coverage gives 0.5 +
    // 0.22 × 0.5 = 0.61 alpha; a black mask gives 0.22 and a white one 1.
    p.drawImage(0, 0, *source);
}

bool scaleMaskCrop(const QImage& mask, const Rect& crop, QSize size, QImage& out) {
    if (mask.isNull() || size.isEmpty()) return false;
    if (out.size() != size || out.format() != QImage::Format_Grayscale8)
        out = QImage(size, QImage::Format_Grayscale8);
    // A later false return may leave `out` as a fresh buffer with undefined pixels.
    if (out.isNull()) return false;
    QImage grey = mask.format() == QImage::Format_Grayscale8
                      ? mask
                      : mask.convertToFormat(QImage::Format_Grayscale8);
    const std::optional<QRect> region = cropPixels(crop, grey.width(), grey.height());
    if (!region) return false;
    // Crops may reach past the mask, but a cv::Mat region must lie inside its parent. What remains
    // is stretched over the full `size`.
    const QRect inside = region->intersected(grey.rect());
    if (inside.isEmpty()) return false;
    const cv::Mat whole(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                        std::size_t(grey.bytesPerLine()));
    const cv::Mat part = whole(cv::Rect(inside.x(), inside.y(), inside.width(), inside.height()));
    // Wraps the memory of `out`. Its size and type match what cv::resize produces, so the result
    // is written in place; a mismatch would make OpenCV allocate elsewhere and leave `out`
    // untouched.
    cv::Mat to(size.height(), size.width(), CV_8UC1, out.bits(), std::size_t(out.bytesPerLine()));
    cv::resize(part, to, to.size(), 0, 0, cv::INTER_LINEAR);
    return true;
}

std::optional<QRect> cropPixels(const Rect& crop, int w, int h) {
    const double x0 = crop.minX() * w, x1 = crop.maxX() * w;
    const double y0 = crop.minY() * h, y1 = crop.maxY() * h;
    for (double v : {x0, x1, y0, y1})
        if (!std::isfinite(v)) return std::nullopt;
    // The 1e-9 absorbs floating-point noise before rounding outward: 0.07 × 100 comes out just
    // above 7 and would otherwise round up to 8. The rectangle is not clipped to the picture.
    const double left = std::floor(x0 + 1e-9), top = std::floor(y0 + 1e-9);
    const double right = std::ceil(x1 - 1e-9), bottom = std::ceil(y1 - 1e-9);
    const double width = right - left, height = bottom - top;
    if (!(width >= 1) || !(height >= 1) || width >= kCutoutLargestPreviewSide ||
        height >= kCutoutLargestPreviewSide)
        return std::nullopt;
    return QRect(int(left), int(top), int(width), int(height));
}

QImage makeCutoutPreview(const QImage& picture, const std::optional<QImage>& mask, const Rect& crop) {
    if (picture.isNull()) return {};
    QImage composed;
    if (mask && !mask->isNull() && mask->width() > 0 && mask->height() > 0) {
        QImage grey;
        // The unit rectangle selects the whole mask. cropPixels limits it too, so a mask of 20000
        // pixels or more on a side gives a null preview.
        if (!scaleMaskCrop(*mask, Rect{{0, 0}, {1, 1}}, picture.size(), grey)) return {};
        composeCutout(picture, grey, composed);
    } else {
        composed = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const std::optional<QRect> region = cropPixels(crop, composed.width(), composed.height());
    if (!region) return {};
    // QImage::copy fills parts of the region outside the picture with transparent pixels.
    return composed.copy(*region);
}

}  // namespace pelmora
