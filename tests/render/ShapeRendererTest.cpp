/*
 * Renders shapes into small bitmaps and checks single pixels against geometry worked out from the
 * size, stroke width and scale. Tests usually build a ShapeContent, often through filled, pass it
 * to renderShape with a width, height and scale, and read the result with alphaAt or pixelColor.
 * Where antialiasing would blur a measurement, the path from makeShapePath is examined directly.
 * Kinds with scattered parts are rendered twice, because their placement has to repeat exactly.
 */
#include "render/ShapeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motion/Noise.h"
#include "render/Particles.h"
#include "render/ShapePaths.h"

namespace pelmora {
namespace {

const RGBA kRed{1, 0, 0, 1};
const RGBA kBlue{0, 0, 1, 1};

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

// An opaque fill makes alpha a test of coverage: 255 is wholly inside the outline, 0 wholly
// outside, and values between lie on an antialiased edge.
ShapeContent filled(ShapeKind kind) {
    return ShapeContent(kind, Fill::color(kRed));
}

TEST(ShapeRenderer, RoundedRectangleRadiusIsFromTheShorterSide) {
    // Radius 0.18 x 100 = 18 in both orientations: a pixel 7.5 from each edge lies inside the
    // corner's arc, one 3.5 from each edge outside (a radius of 36 would leave both outside).
    for (const auto& [w, h] : {std::pair{200, 100}, {100, 200}}) {
        // The arc's centre is 18 from both edges. Pixel 7 has its centre at 7.5, 10.5 x 1.414 =
        // 14.8 away and so inside the radius; pixel 3 is 14.5 x 1.414 = 20.5 away and outside.
        const std::optional<QImage> image =
            renderShape(filled(ShapeKind::roundedRectangle), w, h, 1);
        ASSERT_TRUE(image);
        EXPECT_EQ(alphaAt(*image, 3, 3), 0) << w;
        EXPECT_EQ(alphaAt(*image, 7, 7), 255) << w;
        EXPECT_EQ(alphaAt(*image, w - 8, h - 8), 255) << w;
        EXPECT_EQ(alphaAt(*image, w - 4, h - 4), 0) << w;
    }
}

TEST(ShapeRenderer, OutlinesByPixelsInsideAndOutside) {
    // A negative x in outside means there is no such point: the rectangle fills its whole bitmap.
    struct Case {
        ShapeKind kind;
        QPoint inside, outside;
    };
    // In a 200 x 200 bitmap.
    const Case cases[] = {
        {ShapeKind::rectangle, {1, 1}, {-1, -1}},
        {ShapeKind::ellipse, {100, 100}, {10, 10}},
        {ShapeKind::triangle, {100, 180}, {20, 40}},
        {ShapeKind::diamond, {100, 100}, {20, 20}},
        {ShapeKind::pentagon, {100, 10}, {10, 60}},
        {ShapeKind::hexagon, {195, 100}, {100, 10}},
        {ShapeKind::star, {100, 100}, {70, 40}},
        {ShapeKind::star4, {100, 100}, {40, 40}},
        {ShapeKind::heart, {100, 120}, {100, 20}},
        {ShapeKind::arrowRight, {190, 100}, {20, 30}},
        {ShapeKind::arrowLeft, {10, 100}, {180, 30}},
        {ShapeKind::chevron, {20, 10}, {20, 100}},
        {ShapeKind::plus, {100, 10}, {10, 10}},
        {ShapeKind::cross, {100, 100}, {100, 20}},
        {ShapeKind::speech, {38, 185}, {150, 185}},
        {ShapeKind::cloud, {100, 100}, {5, 5}},
        {ShapeKind::blob, {100, 100}, {5, 5}},
        {ShapeKind::moon, {20, 100}, {150, 100}},
        {ShapeKind::bolt, {60, 110}, {20, 20}},
        {ShapeKind::ring, {100, 5}, {100, 100}},
        {ShapeKind::halfCircle, {100, 150}, {100, 50}},
        {ShapeKind::parallelogram, {190, 10}, {10, 10}},
        {ShapeKind::explosion, {100, 100}, {5, 5}},
        {ShapeKind::viewfinder, {3, 3}, {100, 100}},
        {ShapeKind::spotlights, {40, 2}, {55, 2}},
    };
    // Exact 255 and 0 are expected, so the points must keep clear of antialiased edges. Many also
    // tell similar kinds apart: (100, 100) is inside the ellipse but in the ring's hole, and the
    // two arrows use mirrored points.
    for (const Case& c : cases) {
        const std::optional<QImage> image = renderShape(filled(c.kind), 200, 200, 1);
        ASSERT_TRUE(image) << getRawValue(c.kind);
        EXPECT_EQ(alphaAt(*image, c.inside.x(), c.inside.y()), 255) << getRawValue(c.kind);
        if (c.outside.x() >= 0) {
            EXPECT_EQ(alphaAt(*image, c.outside.x(), c.outside.y()), 0) << getRawValue(c.kind);
        }
    }
}

TEST(ShapeRenderer, StrokeInsetsTheOutlineByHalfItsWidth) {
    // 10 points at scale 2: the outline is inset by 10 pixels; without a stroke colour the
    // stroke is not drawn but the inset stays.
    ShapeContent plain(ShapeKind::rectangle, Fill::color(kRed), std::nullopt, 10);
    // 10 points x scale 2 is a 20-pixel stroke, and half of that is the inset, so the fill starts
    // at pixel 10: pixel 8 is clear and pixel 11 is solid.
    std::optional<QImage> image = renderShape(plain, 100, 100, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(alphaAt(*image, 8, 50), 0);
    EXPECT_EQ(alphaAt(*image, 11, 50), 255);

    ShapeContent stroked(ShapeKind::rectangle, std::nullopt, kBlue, 10);
    image = renderShape(stroked, 100, 100, 2);
    ASSERT_TRUE(image);
    // The 20-pixel stroke lies wholly inside the bitmap: from the edge to 20 pixels in.
    EXPECT_EQ(image->pixelColor(0, 50), QColor(0, 0, 255));
    EXPECT_EQ(image->pixelColor(19, 50), QColor(0, 0, 255));
    EXPECT_EQ(alphaAt(*image, 21, 50), 0);
}

TEST(ShapeRenderer, RingFillLeavesTheHoleEmpty) {
    const std::optional<QImage> image = renderShape(filled(ShapeKind::ring), 100, 100, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(alphaAt(*image, 50, 50), 0);
    EXPECT_EQ(alphaAt(*image, 50, 3), 255);
    EXPECT_EQ(alphaAt(*image, 50, 25), 0);  // inner ellipse inset by 18
}

TEST(ShapeRenderer, DashesAreThreeAndTwoStrokeWidths) {
    ShapeContent shape(ShapeKind::rectangle, std::nullopt, kRed, 4, true);
    const std::optional<QImage> image = renderShape(shape, 200, 100, 1);
    ASSERT_TRUE(image);
    // Along the top edge (stroke centred at y = 2), from the corner at x = 2.
    std::vector<int> runs;
    // Measures alternating runs, starting with a dash, so even indexes are dashes of 3 x 4 = 12
    // pixels and odd ones gaps of 2 x 4 = 8. If the first pixel were clear, a run of 0 would be
    // recorded and fail the check below. The last run is never stored, as the loop may cut it
    // short.
    bool on = true;
    int length = 0;
    for (int x = 2; x < 150; ++x) {
        const bool opaque = alphaAt(*image, x, 2) > 127;
        if (opaque == on) {
            ++length;
        } else {
            runs.push_back(length);
            on = opaque;
            length = 1;
        }
    }
    ASSERT_GE(runs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(runs[i], i % 2 == 0 ? 12 : 8, 1) << i;
}

TEST(ShapeRenderer, ArrowLineGeometry) {
    // No stroke width in 300 x 40: thickness 20, head 64 long and 38.4 high each side (cut by
    // the bitmap), shaft ending 61.2 short of the right edge (at 238.8).
    ShapeContent shape(ShapeKind::arrowLine, Fill::color(kRed));
    // The head starts at 300 - 64 = 236 and the shaft ends at 238.8, so they overlap by 2.8 pixels
    // and leave no seam. That is why column 234 is clear above the shaft while column 238 is
    // solid.
    const std::optional<QImage> image = renderShape(shape, 300, 40, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(alphaAt(*image, 295, 20), 255);  // near the tip
    EXPECT_EQ(alphaAt(*image, 238, 1), 255);   // head, 19 above the middle
    EXPECT_EQ(alphaAt(*image, 234, 1), 0);     // before the head
    EXPECT_EQ(alphaAt(*image, 150, 12), 255);  // shaft, 20 thick
    EXPECT_EQ(alphaAt(*image, 150, 8), 0);
    // Head half-height 38.4: at x = 280 it reaches 38.4 x 20 / 64 = 12 from the middle.
    EXPECT_EQ(alphaAt(*image, 280, 9), 255);
    EXPECT_EQ(alphaAt(*image, 280, 6), 0);
}

TEST(ShapeRenderer, LineColour) {
    struct Case {
        ShapeContent shape;
        QColor expected;
    };
    // The stroke colour wins over the fill, the fill's colour or first stop comes next, and white
    // is used when there is neither.
    const Case cases[] = {
        // A gradient fill's first stop.
        {ShapeContent(ShapeKind::line, Fill::linear({{kRed, 0}, {kBlue, 1}}, 0)),
         QColor(255, 0, 0)},
        {ShapeContent(ShapeKind::line, Fill::color(kRed), kBlue, 4), QColor(0, 0, 255)},
        {ShapeContent(ShapeKind::line, std::nullopt), QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const std::optional<QImage> image = renderShape(c.shape, 100, 20, 1);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelColor(50, 10), c.expected);
    }
}

TEST(ShapeRenderer, DashedLineUsesTwoAndAHalfAndTwoThicknesses) {
    ShapeContent shape(ShapeKind::dashedLine, Fill::color(kRed), std::nullopt, 4);
    const std::optional<QImage> image = renderShape(shape, 300, 20, 1);
    ASSERT_TRUE(image);
    // Dash 10, gap 8, with round caps of 2 on each end: 14 drawn, 4 clear.
    int clear = 0;
    // A period is 18 pixels, so 300 pixels hold about 16.7 of them with 4 clear each, around 67.
    // Without the caps the gaps would be 8 wide, about 133 clear in all, which is over the upper
    // bound.
    for (int x = 0; x < 300; ++x) clear += alphaAt(*image, x, 10) < 64;
    EXPECT_GT(clear, 40);
    EXPECT_LT(clear, 110);
}

TEST(ShapeRenderer, HalftoneSpacingAndFirstDot) {
    // The path is measured instead of a render because a dot is less than one pixel wide. Dots
    // stand 4 apart, the first half a step in from the corner.
    const QPainterPath path = makeShapePath(ShapeKind::halftone, QRectF(0, 0, 100, 100));
    const QList<QPolygonF> dots = path.toSubpathPolygons();
    ASSERT_GE(dots.size(), 2);
    const QRectF first = dots[0].boundingRect(), second = dots[1].boundingRect();
    EXPECT_NEAR(first.width(), 0.6944, 0.002);
    EXPECT_NEAR(first.center().x(), 2, 1e-6);
    EXPECT_NEAR(first.center().y(), 2, 1e-6);
    EXPECT_NEAR(second.center().x() - first.center().x(), 4, 1e-6);
}

TEST(ShapeRenderer, BurstReachesTheCorners) {
    const QRectF bounds = makeShapePath(ShapeKind::burst, QRectF(0, 0, 30, 40)).boundingRect();
    // The outline extends well past the rectangle: its reach from the centre at x = 15 is the full
    // diagonal, the root of 30 x 30 + 40 x 40 = 50. The larger side is taken, as the two need not
    // reach equally far. The bitmap still keeps the requested size.
    EXPECT_NEAR(std::max(bounds.right() - 15, 15 - bounds.left()), 50, 0.5);
    const std::optional<QImage> image = renderShape(filled(ShapeKind::burst), 30, 40, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(30, 40));
}

TEST(ShapeRenderer, DecorativeKindsAreTheSameOnEveryRender) {
    for (const ShapeKind kind : {ShapeKind::speedLines, ShapeKind::explosion, ShapeKind::sparkles,
                                 ShapeKind::halftone, ShapeKind::gridFloor}) {
        const std::optional<QImage> a = renderShape(filled(kind), 160, 120, 1);
        const std::optional<QImage> b = renderShape(filled(kind), 160, 120, 1);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b) << getRawValue(kind);
        // Two blank images would also compare equal, so the summed alpha has to exceed that of 50
        // opaque pixels.
        long ink = 0;
        for (int y = 0; y < a->height(); ++y)
            for (int x = 0; x < a->width(); ++x) ink += alphaAt(*a, x, y);
        EXPECT_GT(ink, 255 * 50) << getRawValue(kind);
    }
    // The sparkles stand where the hash puts them.
    const QPainterPath sparkles = makeShapePath(ShapeKind::sparkles, QRectF(0, 0, 100, 100));
    EXPECT_NEAR(sparkles.toSubpathPolygons()[0].boundingRect().center().x(),
                100 * hashToUnit(0, 51), 1e-6);
}

TEST(ShapeRenderer, SizesAndFailures) {
    // The size limit is exclusive: 16000 fails and 15999 passes. A zero or NaN width and an
    // infinite scale also give none, not an empty image.
    EXPECT_FALSE(renderShape(filled(ShapeKind::rectangle), 16000, 10, 1));
    EXPECT_TRUE(renderShape(filled(ShapeKind::rectangle), 15999, 1, 1));
    EXPECT_FALSE(renderShape(filled(ShapeKind::rectangle), 0, 10, 1));
    EXPECT_FALSE(renderShape(filled(ShapeKind::rectangle), std::nan(""), 10, 1));
    EXPECT_FALSE(renderShape(filled(ShapeKind::rectangle), 10, 10, INFINITY));
    // Fractional sizes round up.
    EXPECT_EQ(renderShape(filled(ShapeKind::rectangle), 10.2, 3.5, 1)->size(), QSize(11, 4));
    // No fill, no stroke: transparent. A gradient without stops draws nothing but the stroke.
    const std::optional<QImage> none =
        renderShape(ShapeContent(ShapeKind::star, std::nullopt), 50, 50, 1);
    ASSERT_TRUE(none);
    EXPECT_EQ(alphaAt(*none, 25, 25), 0);
    const std::optional<QImage> stopless =
        renderShape(ShapeContent(ShapeKind::rectangle, Fill::linear({}, 0), kBlue, 2), 50, 50, 1);
    // The interior stays clear, while the 2-pixel stroke covers columns 0 and 1.
    EXPECT_EQ(alphaAt(*stopless, 25, 25), 0);
    EXPECT_EQ(alphaAt(*stopless, 1, 25), 255);
}

TEST(ShapeRenderer, ParticleKindsDrawTheCirclesOfTheirBurst) {
    // Each particle kind draws the particles of its burst that show (alpha above 0.2) as
    // circles: the same on every render, with ink where a shown particle stands.
    int shownInAll = 0;
    for (ShapeKind kind :
         {ShapeKind::confetti, ShapeKind::sparks, ShapeKind::debris, ShapeKind::embers}) {
        const std::optional<QImage> first = renderShape(filled(kind), 200, 200, 1);
        const std::optional<QImage> again = renderShape(filled(kind), 200, 200, 1);
        ASSERT_TRUE(first && again);
        EXPECT_EQ(*first, *again);
        // Has to match the moment at which renderShape draws the burst; at another time the
        // particles would stand elsewhere and the ink check would miss them.
        const double time = kind == ShapeKind::embers ? 2.0 : 0.5;
        int shown = 0;
        for (const Particles::Particle& p : Particles::renderBurst(kind, 200, 200, time)) {
            if (!(p.alpha > 0.2)) continue;
            const int x = int(p.center.x), y = int(p.center.y);
            // Particles centred on the outermost pixels or beyond the 200 x 200 bitmap are
            // skipped, which also keeps alphaAt within the image.
            if (x < 1 || y < 1 || x > 198 || y > 198) continue;
            ++shown;
            EXPECT_GT(alphaAt(*first, x, y), 0) << int(kind) << " at " << x << "," << y;
        }
        shownInAll += shown;
    }
    // Without this the test could pass with no particle checked at all. The count runs over the
    // four kinds together, so a single kind may show none.
    EXPECT_GT(shownInAll, 0);
}

TEST(ShapeRenderer, GradientFillFollowsTheSharedGeometry) {
    const Fill fill = Fill::linear({{kRed, 0}, {kBlue, 1}}, 90);
    const std::optional<QImage> image =
        renderShape(ShapeContent(ShapeKind::rectangle, fill), 40, 200, 1);
    ASSERT_TRUE(image);
    // At 90 degrees the gradient runs from top to bottom. Row 1 has its centre at 1.5 / 200, still
    // nearly pure red, and row 100 lies about halfway, where red is near 255 / 2.
    EXPECT_GT(image->pixelColor(20, 1).red(), 240);
    EXPECT_GT(image->pixelColor(20, 198).blue(), 240);
    EXPECT_NEAR(image->pixelColor(20, 100).red(), 128, 6);
}

}  // namespace
}  // namespace pelmora
