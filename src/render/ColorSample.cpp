/*
 * Checks the position, copies out that one pixel so the rest of the picture is never converted,
 * then divides its colour by its alpha.
 */
#include "render/ColorSample.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

std::optional<RGBA> sampleColor(const QImage& picture, QPointF position) {
    if (picture.isNull() || !std::isfinite(position.x()) || !std::isfinite(position.y()))
        return std::nullopt;
    // A coordinate of -0.5 cuts to -0, which passes the test below and takes pixel 0; -1 is
    // refused.
    const double fx = std::trunc(position.x()), fy = std::trunc(position.y());
    if (fx < 0 || fy < 0 || fx >= picture.width() || fy >= picture.height()) return std::nullopt;
    // One pixel in 8-bit premultiplied R, G, B, A.
    const QImage pixel = picture.copy(int(fx), int(fy), 1, 1)
                             .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixel.isNull()) return std::nullopt;
    const uchar* p = pixel.constBits();
    const double a = p[3] / 255.0;
    // Must come before the division by alpha below.
    if (a == 0) return std::nullopt;
    // Byte 64 at alpha 128 gives 0.5; a colour byte above its alpha is held to 1.
    const auto straight = [a](uchar c) { return std::min(c / 255.0 / a, 1.0); };
    return RGBA{straight(p[0]), straight(p[1]), straight(p[2]), 1};
}

}  // namespace pelmora
