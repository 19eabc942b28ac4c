/*
 * Turns a picture and a grey mask into one picture scaled by the mask, in three layers: bakeMask
 * encodes what bakeMaskImage returns, which in turn multiplies by the mask from prepareBakeMask.
 * An empty optional from a lower layer is passed straight up. OpenCV works directly in the
 * QImages' own pixel memory, through cv::Mat headers that own nothing.
 */
#include "render/MaskBake.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "render/ImageEncoders.h"

namespace pelmora {

std::optional<QImage> prepareBakeMask(const QImage& mask, int w, int h, double feather,
                                      double scale, bool inverted) {
    if (w <= 0 || h <= 0 || mask.isNull()) return std::nullopt;
    const QImage grey = mask.format() == QImage::Format_Grayscale8
                            ? mask
                            : mask.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    QImage out(w, h, QImage::Format_Grayscale8);
    if (out.isNull()) return std::nullopt;
    const cv::Mat in(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                     std::size_t(grey.bytesPerLine()));
    // OpenCV writes into this borrowed memory only while size and type match, as they do in the
    // calls below; a mismatch would make it allocate its own buffer and leave out unfilled.
    cv::Mat to(h, w, CV_8UC1, out.bits(), std::size_t(out.bytesPerLine()));
    if (in.size() == to.size()) {
        in.copyTo(to);
    } else {
        cv::resize(in, to, to.size(), 0, 0, cv::INTER_LINEAR);
    }
    const double sigma = feather * scale;
    // A scale that is negative, zero or not finite skips the blur instead of failing the bake.
    if (feather > 0 && std::isfinite(sigma) && sigma > 0) {
        // The blur never reaches wider than the picture: a larger sigma only costs time.
        const double limited = std::min(sigma, double(std::max(w, h)));
        cv::GaussianBlur(to, to, cv::Size(0, 0), limited, limited, cv::BORDER_REPLICATE);
    }
    if (inverted) cv::bitwise_not(to, to);
    return out;
}

std::optional<QImage> bakeMaskImage(const QImage& picture, const QImage& mask,
                                    const LayerMask& settings, double scale) {
    const int w = picture.width(), h = picture.height();
    if (picture.isNull() || mask.isNull() || w <= 0 || h <= 0 || w >= kLargestBakeSide ||
        h >= kLargestBakeSide)
        return std::nullopt;
    const std::optional<QImage> prepared =
        prepareBakeMask(mask, w, h, settings.feather, scale, settings.inverted);
    if (!prepared) return std::nullopt;
    QImage out = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull()) return std::nullopt;
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        const uchar* m = prepared->constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const unsigned k = m[x];
            if (k == 255) continue;
            uchar* px = row + 4 * x;
            // Alpha is scaled like the colours, so the pixel stays premultiplied. Adding 127
            // rounds to nearest: 200 under a mask of 128 gives 25727 / 255 = 100.
            for (int c = 0; c < 4; ++c) px[c] = uchar((px[c] * k + 127) / 255);
        }
    }
    return out;
}

std::optional<std::string> bakeMask(const QImage& picture, const QImage& mask,
                                    const LayerMask& settings, double scale) {
    const std::optional<QImage> baked = bakeMaskImage(picture, mask, settings, scale);
    if (!baked) return std::nullopt;
    return encodePNG(*baked);
}

}  // namespace pelmora
