#pragma once
// Probes of rendered 8-bit pixels: the premultiplied bytes at a point, and a comparison that
// allows a few levels of rounding.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <ostream>

namespace pelmora::testing {

struct Rgba8 {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba8& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Premultiplied bytes of a bitmap at (x, y), y counted from the top.
inline Rgba8 probe(const QImage& image, int x, int y) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* p = rgba.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Each component within `tolerance` of the expected one.
inline ::testing::AssertionResult near(const Rgba8& actual, const Rgba8& expected,
                                       int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance &&
        std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

}  // namespace pelmora::testing
