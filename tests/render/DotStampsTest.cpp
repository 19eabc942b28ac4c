#include "render/DotStamps.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>

#include "render/DashStroker.h"
#include "render/FillPainter.h"
#include "render/ShapePaths.h"
#include "render/ShapeRenderer.h"

namespace pelmora {
namespace {

struct Difference {
    long ink = 0, inked = 0, total = 0;  // alpha; pixels with ink in either; all channels
    int largest = 0;
};

Difference compare(const QImage& expected, const QImage& actual) {
    Difference d;
    for (int y = 0; y < expected.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            for (const int shift : {0, 8, 16, 24}) {
                const int u = int(a[x] >> shift & 0xff), v = int(b[x] >> shift & 0xff);
                d.total += std::abs(u - v);
                d.largest = std::max(d.largest, std::abs(u - v));
            }
            d.ink += qAlpha(a[x]);
            d.inked += qAlpha(a[x]) > 0 || qAlpha(b[x]) > 0;
        }
    }
    return d;
}

TEST(DotStamps, StampedHalftoneMatchesItsDotsDrawnAsPaths) {
    // Frame-like sides where the dots stand apart (spacing 15.9, the largest radius 6.7): the
    // fill by colour and by gradient, and a thin dashed outline, stamped by renderShape and
    // drawn here from the outline path as before.
    const double w = 540, h = 957;
    const QRectF whole(0, 0, w, h);
    struct Case {
        const char* name;
        ShapeContent shape;
    };
    const Case cases[] = {
        {"colour", ShapeContent(ShapeKind::halftone, Fill::color(RGBA{1, 0, 0, 1}))},
        {"gradient",
         ShapeContent(ShapeKind::halftone,
                      Fill::linear({{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 0.5}, 1}}, 45))},
        {"dashed", ShapeContent(ShapeKind::halftone, std::nullopt, RGBA{1, 1, 1, 1}, 1, true)},
    };
    for (const Case& c : cases) {
        const std::optional<QImage> stamped = renderShape(c.shape, w, h, 1);
        ASSERT_TRUE(stamped) << c.name;
        const double sw = c.shape.strokeWidth;
        const QRectF r = whole.adjusted(sw / 2, sw / 2, -sw / 2, -sw / 2);
        QImage drawn(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        const QPainterPath outline = makeShapePath(ShapeKind::halftone, r);
        if (c.shape.fill) {
            CoverageRaster raster(r.toAlignedRect().intersected(drawn.rect()));
            raster.addPath(outline, QTransform());
            raster.fillRows(drawn, FillRows(*c.shape.fill, r));
        } else {
            CoverageRaster raster(drawn.rect());
            DashStroker dashes({3 * sw, 2 * sw}, 0);
            dashes.split(outline);
            dashes.addStroke(raster, sw, whole);
            const float white[4] = {1, 1, 1, 1};
            raster.fillSolid(drawn, white, 1, CoverageRaster::Blend::over);
        }
        const Difference d = compare(drawn, *stamped);
        EXPECT_GT(d.ink, 255L * 10000) << c.name;
        EXPECT_GT(d.total, 0) << c.name << ": not stamped";
        // Each dot lands within a sixteenth of a pixel of its place: edge pixels differ a
        // little (a thin outline is all edge), by a few levels on average.
        EXPECT_LE(d.largest, 40) << c.name;
        EXPECT_LT(double(d.total) / 4 / double(d.inked), 5.0) << c.name;
    }
}

}  // namespace
}  // namespace pelmora
