/*
 * Does the arithmetic for three value types: floating-point rectangles that may be empty, finite
 * or infinite, rectangles of whole pixels, and affine transforms. The way from the first to the
 * second leads through `makePixels`, which limits coordinates so that later integer arithmetic has
 * room. Pixel rectangles are half-open: `maxX()` and `maxY()` lie just outside.
 */
#include "platform/imaging/ImageGeometry.h"

namespace pelmora {
namespace {

// Pixel indices stay well inside 64 bits, so sizes and their products never overflow.
constexpr double kLargestCoordinate = 1099511627776.0;  // 2^40

bool inRange(double v) {
    return std::isfinite(v) && std::abs(v) <= kLargestCoordinate;
}

// Expects whole numbers, already rounded by the caller. The range test comes before the casts,
// because converting a double that does not fit is undefined in C++. A rectangle without pixels
// gives nothing rather than an empty one.
std::optional<PixelRect> makePixels(double x0, double y0, double x1, double y1) {
    if (!(inRange(x0) && inRange(y0) && inRange(x1) && inRange(y1))) return std::nullopt;
    const auto ix0 = static_cast<std::int64_t>(x0), iy0 = static_cast<std::int64_t>(y0);
    const auto ix1 = static_cast<std::int64_t>(x1), iy1 = static_cast<std::int64_t>(y1);
    if (ix1 <= ix0 || iy1 <= iy0) return std::nullopt;
    return PixelRect{ix0, iy0, ix1 - ix0, iy1 - iy0};
}

}  // namespace

ImageRect ImageRect::normalized() const {
    if (kind != Kind::finite) return *this;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height)) ||
        !(width > 0) || !(height > 0)) {
        return empty();
    }
    return *this;
}

ImageRect ImageRect::intersected(const ImageRect& other) const {
    if (isEmpty() || other.isEmpty()) return empty();
    if (isInfinite()) return other;
    if (other.isInfinite()) return *this;
    const double x0 = std::max(x, other.x), y0 = std::max(y, other.y);
    const double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

// An empty operand is skipped, so its coordinates cannot stretch the result.
ImageRect ImageRect::united(const ImageRect& other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    if (isInfinite() || other.isInfinite()) return infinite();
    const double x0 = std::min(x, other.x), y0 = std::min(y, other.y);
    const double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

// A positive `d` moves the edges outwards, a negative one inwards: x 10 and width 20 with d 2 give
// x 8 and width 24. Positive infinity gives the infinite rectangle; negative infinity and NaN give
// the empty one.
ImageRect ImageRect::insetBy(double d) const {
    if (!isFinite()) return *this;
    if (!std::isfinite(d)) return d > 0 ? infinite() : empty();
    return make(x - d, y - d, width + 2 * d, height + 2 * d);
}

ImageRect ImageRect::roundedOut() const {
    if (!isFinite()) return *this;
    // The edges are rounded separately: 1.2 to 3.5 becomes 1 to 4.
    const double x0 = std::floor(x), y0 = std::floor(y);
    return make(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

PixelRect PixelRect::intersected(const PixelRect& other) const {
    const std::int64_t x0 = std::max(x, other.x), y0 = std::max(y, other.y);
    const std::int64_t x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    // Rectangles that merely touch share no pixel and count as disjoint.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::united(const PixelRect& other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    const std::int64_t x0 = std::min(x, other.x), y0 = std::min(y, other.y);
    const std::int64_t x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// Takes each pixel touched even in part: 1.2 to 3.5 covers pixels 1, 2 and 3.
std::optional<PixelRect> coveringPixels(const ImageRect& rect) {
    if (!rect.isFinite()) return std::nullopt;
    return makePixels(std::floor(rect.x), std::floor(rect.y), std::ceil(rect.maxX()),
                      std::ceil(rect.maxY()));
}

std::optional<PixelRect> pixelsCentredIn(const ImageRect& rect) {
    if (!rect.isFinite()) return std::nullopt;
    // Pixel i is kept when i + 0.5 lies in [x, maxX).
    return makePixels(std::ceil(rect.x - 0.5), std::ceil(rect.y - 0.5),
                      std::ceil(rect.maxX() - 0.5), std::ceil(rect.maxY() - 0.5));
}

// A positive angle turns the x axis towards the y axis: a quarter turn takes (1, 0) to (0, 1).
Affine Affine::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// This transform is applied first and `n` second, and the order matters: doubling and then moving
// by 3 takes 1 to 5, the reverse takes it to 8.
Affine Affine::then(const Affine& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b,          n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

std::optional<Affine> Affine::inverted() const {
    const double det = a * d - b * c;
    // Refuses transforms that flatten the plane or nearly do: a uniform scale of 1e-7 has
    // determinant 1e-14 and counts as not invertible.
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
    const Affine inv{
        d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    // Dividing by a small determinant can still overflow, so the result is tested as well.
    if (!inv.isFinite()) return std::nullopt;
    return inv;
}

bool Affine::isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(tx) && std::isfinite(ty);
}

// The upright box around the mapped rectangle. All four corners are needed, since after a turn or
// skew any of them may be the outermost.
ImageRect Affine::mapRect(const ImageRect& r) const {
    if (!r.isFinite()) return r;
    double xs[4], ys[4];
    apply(r.x, r.y, xs[0], ys[0]);
    apply(r.maxX(), r.y, xs[1], ys[1]);
    apply(r.x, r.maxY(), xs[2], ys[2]);
    apply(r.maxX(), r.maxY(), xs[3], ys[3]);
    // The list form of `minmax` returns values, not references, so nothing here points at the
    // temporary list.
    const auto [minX, maxX] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
    const auto [minY, maxY] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
    return ImageRect::make(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace pelmora
