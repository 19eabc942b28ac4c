#pragma once
// A 2D affine transform in the y-up frame of the montage: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty).

#include <cmath>

namespace pelmora {

// A displacement (dx, dy).
struct Vector2 {
    double dx = 0;
    double dy = 0;
    bool operator==(const Vector2&) const = default;
};

struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise for a positive angle (+y is up).
    static AffineTransform rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // x' = x + shear·y.
    static AffineTransform shearing(double shear) { return {1, 0, shear, 1, 0, 0}; }

    // This transform followed by `next` (next acts on the already transformed point).
    AffineTransform concatenating(const AffineTransform& next) const {
        return {a * next.a + b * next.c,
                a * next.b + b * next.d,
                c * next.a + d * next.c,
                c * next.b + d * next.d,
                tx * next.a + ty * next.c + next.tx,
                tx * next.b + ty * next.d + next.ty};
    }

    Vector2 apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }

    bool isIdentity() const { return *this == AffineTransform{}; }
    bool operator==(const AffineTransform&) const = default;
};

}  // namespace pelmora
