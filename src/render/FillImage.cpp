/*
 * Turns a fill into an image of a requested size. makeFillImage handles plain colours directly and
 * sends gradients to drawGradientBitmap, which paints them at about a quarter of the size for
 * later enlarging. There each pixel becomes a position along the gradient, linear or radial, and
 * Gradient::colorAt turns that position into a colour. Positions may fall outside the stops, since
 * colorAt holds the end colours there.
 */
#include "render/FillImage.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelmora {
namespace {

// Bitmap sides beyond this are refused rather than allocated.
constexpr double kLargestGradientSide = 16384;

Color4 toColor(const RGBA& c) {
    return {float(c.r), float(c.g), float(c.b), float(c.a)};
}

std::uint8_t fillToByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

}  // namespace

// Needs `locations` ascending and as long as `colors`, as makeGradient builds them. With stops at
// 0, 0.5, 0.5 and 1, t = 0.5 takes the second of the middle pair. At the very first location the
// first stop wins instead, because of the early return.
Color4 Gradient::colorAt(double t) const {
    if (colors.empty()) return {};
    if (!(t > locations.front())) return colors.front();  // NaN too
    if (t >= locations.back()) return colors.back();
    // The last stop at or before t, so that of two stops at one place the later one wins past it.
    std::size_t i = 0;
    while (i + 1 < locations.size() && locations[i + 1] <= t) ++i;
    if (i + 1 >= locations.size()) return colors.back();
    const double span = locations[i + 1] - locations[i];
    const float k = span > 0 ? float((t - locations[i]) / span) : 1.0f;
    // Blends colours that are not premultiplied; drawGradientBitmap multiplies by alpha
    // afterwards.
    const Color4& a = colors[i];
    const Color4& b = colors[i + 1];
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
            a.a + (b.a - a.a) * k};
}

std::optional<Gradient> makeGradient(const std::vector<GradientStop>& stops) {
    if (stops.empty()) return std::nullopt;
    std::vector<std::size_t> order(stops.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so stops sharing a location keep their given order, which decides the colour on
    // either side of a hard edge.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return stops[a].location < stops[b].location;
    });
    Gradient gradient;
    for (const std::size_t i : order) {
        gradient.colors.push_back(toColor(stops[i].color));
        gradient.locations.push_back(stops[i].location);
    }
    return gradient;
}

// Projects the point onto a line through the centre whose ends lie on the ellipse inscribed in the
// box. At angle 0 and width 100, x = 25 gives 0.25; 90 degrees runs downward. On slanted lines
// corners fall outside 0 to 1: at 45 degrees in a 100 × 100 box, the top-left corner gives about
// -0.21.
double linearGradientPosition(double angleDegrees, double w, double h, double x, double y) {
    const double theta = angleDegrees * M_PI / 180;
    const double cx = w / 2, cy = h / 2;
    const double sx = cx - std::cos(theta) * w / 2, sy = cy - std::sin(theta) * h / 2;
    const double ex = cx + std::cos(theta) * w / 2, ey = cy + std::sin(theta) * h / 2;
    const double dx = ex - sx, dy = ey - sy, length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) return 0;
    return ((x - sx) * dx + (y - sy) * dy) / length2;
}

double radialGradientPosition(double w, double h, double x, double y) {
    // In a 100 × 100 box the radius is 60, so a corner, 70.7 away, gets 1.18 and takes the last
    // colour.
    const double radius = 0.6 * std::max(w, h);
    if (!(radius > 0)) return 1;
    return std::hypot(x - w / 2, y - h / 2) / radius;
}

QImage drawGradientBitmap(const Fill& fill, int width, int height) {
    const auto* linear = std::get_if<Fill::Linear>(&fill.value);
    const auto* radial = std::get_if<Fill::Radial>(&fill.value);
    if ((!linear && !radial) || width < 1 || height < 1) return {};
    const std::vector<GradientStop>& stops = linear ? linear->stops : radial->stops;
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull()) return {};
    bitmap.fill(Qt::transparent);
    const std::optional<Gradient> gradient = makeGradient(stops);
    // Without stops the result is a transparent bitmap, not a null one, so makeFillImage still
    // returns an image of the full extent.
    if (!gradient) return bitmap;
    const double w = width, h = height;
    for (int row = 0; row < bitmap.height(); ++row) {
        std::uint8_t* out = bitmap.scanLine(row);
        for (int col = 0; col < bitmap.width(); ++col, out += 4) {
            // Samples at pixel centres: two columns at angle 0 get 0.25 and 0.75.
            const double x = col + 0.5, y = row + 0.5;
            const double t = linear ? linearGradientPosition(linear->angle, w, h, x, y)
                                    : radialGradientPosition(w, h, x, y);
            const Color4 c = gradient->colorAt(t);
            const double a = std::clamp(double(c.a), 0.0, 1.0);
            out[0] = fillToByte(c.r * a);
            out[1] = fillToByte(c.g * a);
            out[2] = fillToByte(c.b * a);
            out[3] = fillToByte(a);
        }
    }
    return bitmap;
}

Image makeFillImage(const Fill& fill, double width, double height) {
    // The negated comparisons also refuse zero and negative sides.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
        return {};
    }
    const ImageRect target = ImageRect::make(0, 0, width, height);
    if (const auto* color = std::get_if<Fill::Color>(&fill.value)) {
        return Image::constant(toColor(color->color)).cropped(target);
    }
    // Rounding down changes the ratio, so the enlargement divides by the actual bitmap side: 1000
    // × 10 is drawn at 250 × 2 and scaled by 4 and 5. Sides below 4 still get one pixel.
    const double sw = std::max(std::floor(width * 0.25), 1.0);
    const double sh = std::max(std::floor(height * 0.25), 1.0);
    if (sw > kLargestGradientSide || sh > kLargestGradientSide) return {};
    const QImage bitmap = drawGradientBitmap(fill, int(sw), int(sh));
    if (bitmap.isNull()) return {};
    // Clamped before enlarging, so the edges keep their colour instead of fading out.
    return Image::fromBitmap(bitmap)
        .clampedToExtent()
        .transformed(Affine::scale(width / sw, height / sh))
        .cropped(target);
}

}  // namespace pelmora
