#pragma once
// Rectangles and affine maps of the image graph. Image space is in pixels with y pointing up;
// pixel (i, j) covers [i, i + 1] x [j, j + 1] and is sampled at its centre.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace pelmora {

// A rectangle of image space that may also be infinite (an image that covers the whole plane,
// such as a constant colour) or empty (an image with nothing in it).
struct ImageRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    enum class Kind : std::uint8_t { finite, infinite, empty };
    Kind kind = Kind::finite;

    static ImageRect make(double x, double y, double width, double height) {
        return ImageRect{x, y, width, height, Kind::finite}.normalized();
    }
    static ImageRect infinite() { return ImageRect{0, 0, 0, 0, Kind::infinite}; }
    static ImageRect empty() { return ImageRect{0, 0, 0, 0, Kind::empty}; }

    bool isInfinite() const { return kind == Kind::infinite; }
    bool isEmpty() const { return kind == Kind::empty; }
    bool isFinite() const { return kind == Kind::finite; }

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // Empty when a side is not positive or any value is not a number.
    ImageRect normalized() const;
    ImageRect intersected(const ImageRect& other) const;
    ImageRect united(const ImageRect& other) const;
    // Grown by `d` on every side (shrunk when negative); infinite and empty stay as they are.
    ImageRect insetBy(double d) const;
    // The smallest rectangle of whole pixels holding this one.
    ImageRect roundedOut() const;
    bool operator==(const ImageRect&) const = default;
};

// A rectangle of whole pixels, y up. Sizes are 64-bit so that products never overflow.
struct PixelRect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    std::int64_t maxX() const { return x + width; }
    std::int64_t maxY() const { return y + height; }
    std::int64_t area() const { return isEmpty() ? 0 : width * height; }
    PixelRect intersected(const PixelRect& other) const;
    PixelRect united(const PixelRect& other) const;
    PixelRect grown(std::int64_t d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
    bool contains(const PixelRect& other) const {
        return other.x >= x && other.y >= y && other.maxX() <= maxX() && other.maxY() <= maxY();
    }
    ImageRect toImageRect() const {
        return ImageRect::make(double(x), double(y), double(width), double(height));
    }
    bool operator==(const PixelRect&) const = default;
};

// The pixels of `rect` that a render covers: every pixel the rectangle touches. None when the
// rectangle is empty, infinite, or beyond what 64-bit pixel indices hold.
std::optional<PixelRect> coveringPixels(const ImageRect& rect);
// The pixels whose centres lie inside the rectangle (a crop keeps exactly these).
std::optional<PixelRect> pixelsCentredIn(const ImageRect& rect);

// x' = a x + c y + tx, y' = b x + d y + ty (image space, y up).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by `radians` (y up).
    static Affine rotation(double radians);

    // This map followed by `next`.
    Affine then(const Affine& next) const;
    std::optional<Affine> inverted() const;
    bool isFinite() const;
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
    ImageRect mapRect(const ImageRect& rect) const;
    bool operator==(const Affine&) const = default;
};

}  // namespace pelmora
