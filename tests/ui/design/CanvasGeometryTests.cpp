/*
 * Checks the arithmetic behind the design canvas: zooming, culling, snapping, resizing, rotating
 * and pinning corners. The functions are called with plain values and no window, so most tests are
 * tables of inputs with the expected result worked out by hand. Three frames of reference meet
 * here: page points, screen points, which are page points times the zoom, and a layer's own
 * coordinates, which start at its centre and turn and flip with it. toScreen and toLocal convert
 * between the last two, and the rotation and pin tests use toScreen to produce pointer positions.
 * Input that is not finite must leave things as they were.
 */
#include "ui/design/CanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmora {
namespace {

// Feeds the cases where a coordinate is not a number. Comparisons with it are false, so a plain
// range check can let it through unnoticed.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Layer layerOf(LayerContent content, Rect frame, double rotation = 0) {
    Layer layer;
    layer.content = std::move(content);
    layer.frame = frame;
    layer.rotation = rotation;
    return layer;
}
Layer shape(Rect frame, double rotation = 0) {
    return layerOf(LayerContent::shape(ShapeContent(ShapeKind::rectangle)), frame, rotation);
}
// The crop is in fractions of the picture, not in pixels: the default 0, 0, 1, 1 shows all of it.
Layer image(Rect frame, Rect crop = {{0, 0}, {1, 1}}) {
    ImageContent c;
    c.crop = crop;
    return layerOf(LayerContent::image(c), frame);
}
Layer text(Rect frame, double size) {
    TextContent c;
    c.style.size = size;
    return layerOf(LayerContent::text(c), frame);
}
Rect rect(double x, double y, double w, double h) {
    return {{x, y}, {w, h}};
}
// The tolerance absorbs floating-point rounding. Failures are reported from in here, so looping
// callers set a SCOPED_TRACE to tell which case it was.
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.minX(), x, 1e-9);
    EXPECT_NEAR(r.minY(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}

TEST(CanvasGeometry, FitsThePageByItsTighterSide) {
    // The page is fitted into what is left after taking 120 off the width and 232 off the height.
    // For 1000 by 800 and a 1080 by 1920 page that is the smaller of 880 / 1080 = 0.815 and 568 /
    // 1920 = 0.296. A page of a million points would need 0.000568 and is held at 0.05.
    struct Case {
        Size available, page;
        std::optional<double> zoom;
    } cases[] = {
        {{1000, 800}, {1080, 1920}, 568.0 / 1920},  // height decides, not (1000 - 120) / 1080
        {{1000, 800}, {10, 10}, 56.8},               // no upper limit
        {{1000, 800}, {1e6, 1e6}, 0.05},
        {{50, 800}, {1080, 1920}, std::nullopt},     // too small: unchanged
        {{1000, 50}, {1080, 1920}, std::nullopt},
        {{nan, 800}, {1080, 1920}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto zoom = fitZoom(c.available, c.page);
        // Fatal, so that the expected value is not read below when it is absent.
        ASSERT_EQ(zoom.has_value(), c.zoom.has_value());
        if (zoom) {
            EXPECT_NEAR(*zoom, *c.zoom, 1e-12);
        }
    }
    // Unlike the fit, a pinch has an upper limit too: 2 times 10 stops at 8, and 0.1 times 0.1 is
    // raised to 0.05.
    EXPECT_EQ(pinchZoom(2, 10), 8);
    EXPECT_EQ(pinchZoom(0.1, 0.1), 0.05);
    EXPECT_DOUBLE_EQ(*pinchZoom(0.5, 1.5), 0.75);
    EXPECT_FALSE(pinchZoom(0.5, nan));
}

// The last case shows the rounding. Scrolled by 100.5, the left side is 100.5 - 48 = 52.5, rounded
// down to 52, and the right side 900.5 + 48 = 948.5, rounded up to 949, which makes 897 wide. The
// bottom is 600 - 10.25 + 48 = 637.75, so 638.
TEST(CanvasGeometry, VisibleRectCullsToTheViewportWithAMargin) {
    // The viewport shows page x from 500 to 1300, and 48 points on either side make 452 to 1348, a
    // width of 896. The page starts 100 below the viewport's top, so y is cut off at 0 and the
    // bottom is 500 + 48 = 548.
    expectRect(visibleRect({2000, 3000}, 1, {800, 600}, rect(-500, 100, 2000, 3000)), 452, 0, 896,
               548);
    // Unmeasured: whole below 4,000,000 square points, nothing above.
    expectRect(visibleRect({1080, 1920}, 1, {800, 600}, {}), 0, 0, 1080, 1920);
    // At zoom 1 the page covers 1080 * 1920 = 2,073,600 square points; at zoom 2 it covers
    // 8,294,400 and is over the limit.
    expectRect(visibleRect({1080, 1920}, 2, {800, 600}, {}), 0, 0, 0, 0);
    // Scrolled more than 48 points away.
    expectRect(visibleRect({1000, 1000}, 1, {800, 600}, rect(-1100, 0, 1000, 1000)), 0, 0, 0, 0);
    // Fractions round outward.
    expectRect(visibleRect({1000, 1000}, 1, {800, 600}, rect(-100.5, 10.25, 1000, 1000)), 52, 0, 897,
               638);
}

TEST(CanvasGeometry, SnapLinesHoldGuidesThenGridLines) {
    Design page;
    page.size = {1080, 1000};
    page.addGuide(PageGuide::Axis::vertical, 333);
    page.addGuide(PageGuide::Axis::horizontal, 44);
    SnapLines lines = makeSnapLines(page, true, true, 100);
    // One guide and the eleven grid lines from 0 to 1000. Guides come first, which matters because
    // a tie between snap lines goes to the earlier one.
    ASSERT_EQ(lines.x.size(), 12u);
    EXPECT_EQ(lines.x.front(), 333);
    EXPECT_EQ(lines.x.back(), 1000);  // 1100 is past 1080
    ASSERT_EQ(lines.y.size(), 12u);   // 44, then 0 ... 1000 with the height included
    EXPECT_EQ(lines.y.back(), 1000);
    // A step of 1.5 yields no grid lines, but the guides stay.
    EXPECT_EQ(makeSnapLines(page, true, true, 1.5), (SnapLines{{333}, {44}}));
    EXPECT_EQ(makeSnapLines(page, false, false, 100), SnapLines{});
    // The first flag switches the guides and the second the grid, so here the guides are off and a
    // step that is not a number adds no lines.
    EXPECT_EQ(makeSnapLines(page, false, true, nan), SnapLines{});
}

TEST(CanvasGeometry, MovesSnapWithinSixScreenPoints) {
    const Size page{1080, 1920};
    using A = SnapGuide::Axis;
    // tx and ty are how far the pointer has moved, dx and dy how far the box then goes. The limit
    // of 6 screen points is divided by the zoom and is exclusive: at zoom 0.5 a left edge at 4
    // snaps to 0, turning -96 into -100, while one at exactly 12 stays.
    struct Case {
        const char* what;
        std::vector<Rect> candidates;
        SnapLines extra;
        Rect box;
        double tx, ty;
        bool shift, noSnap;
        double zoom, dx, dy;
        std::vector<SnapGuide> guides;
    } cases[] = {
        // Zoom 0.5: 12 page points.
        {"minX 4 snaps to 0", {}, {}, rect(100, 300, 200, 200), -96, 0, false, false, 0.5, -100, 0,
         {{A::vertical, 0}}},
        {"minX 12 does not", {}, {}, rect(100, 300, 200, 200), -88, 0, false, false, 0.5, -88, 0, {}},
        // minX at 3: the page edge 0 and the extra line 6 are as near; the edge comes first.
        {"ties in list order", {}, {{6}, {}}, rect(100, 300, 200, 200), -97, 0, false, false, 0.5,
         -100, 0, {{A::vertical, 0}}},
        // Left edge 2 from a layer's right edge (398) beats the centre 3 from the page centre.
        {"the nearer wins", {rect(300, 1000, 98, 10)}, {}, rect(400, 200, 274, 10), 0, 0, false,
         false, 0.5, -2, 0, {{A::vertical, 398}}},
        {"per axis", {rect(0, 1000, 50, 50)}, {}, rect(300, 1057, 100, 100), 0, 0, false, false, 0.5,
         0, -7, {{A::horizontal, 1050}}},
        {"Ctrl: no snap, still rounded", {}, {}, rect(100.4, 300, 200, 200), -96, 0, false, true, 0.5,
         -96.4, 0, {}},
        {"(10.4, 7) by (5, 0)", {}, {}, rect(10.4, 7, 50, 50), 5, 0, false, false, 1, 4.6, 0, {}},
        {"shift (30, 10): horizontal", {}, {}, rect(100, 1300, 40, 40), 30, 10, true, false, 0.5, 30,
         0, {}},
        {"shift (10, 10): vertical", {}, {}, rect(100, 1300, 40, 40), 10, 10, true, false, 0.5, 0,
         10, {}},
        // The locked x axis neither snaps to the page edge 3 away nor shows its guide.
        {"shift keeps the locked axis", {}, {}, rect(3, 500, 10, 10), 0, 30, true, false, 0.5, 0, 30,
         {}},
        {"not finite", {}, {}, rect(3, 500, 10, 10), nan, 30, false, false, 0.5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a snap the resulting position is rounded, not the movement: 10.4 + 5 = 15.4
        // becomes 15, so dx is 4.6. An axis that did not move is not rounded. Shift keeps the axis
        // with the larger movement, and equal movements go to the vertical one. If one movement is
        // not finite, both steps are 0.
        MoveStep step = moveStep(c.box, c.tx, c.ty, c.shift, c.noSnap, c.candidates, page, c.zoom,
                                 c.extra);
        EXPECT_NEAR(step.dx, c.dx, 1e-9);
        EXPECT_NEAR(step.dy, c.dy, 1e-9);
        EXPECT_EQ(step.guides, c.guides);
    }
    EXPECT_EQ(positionReadout(15, 7), "X 15  Y 7");
    // Halves round away from zero, so -3.5 reads -4.
    EXPECT_EQ(positionReadout(-3.5, 0.4), "X -4  Y 0");
    EXPECT_EQ(sizeReadout(299.5, 150.2), "300 × 150");
}

TEST(CanvasGeometry, ResizeEdgesSnapOnlyTheMovedEdge) {
    using A = SnapGuide::Axis;
    // The right handle moves maxX 1077 to the page edge; minX 2 is not the moved edge.
    SnapResult s = snapResizedEdges({}, rect(2, 300, 1075, 100), 1, 0, 1080, 1920, 6, {});
    EXPECT_EQ(s, (SnapResult{{{A::vertical, 1080}}, 3, 0}));
    // The handle's signs choose the edges: -1 in x is the left edge, 1 in y the bottom one. The
    // left edge goes from 2 to 0 and the bottom from 400 to 404, so the offsets are -2 and 4.
    s = snapResizedEdges({rect(0, 404, 10, 10)}, rect(2, 300, 1075, 100), -1, 1, 1080, 1920, 6, {});
    EXPECT_EQ(s, (SnapResult{{{A::vertical, 0}, {A::horizontal, 404}}, -2, 4}));
    // The middle handle moves no edge, so nothing snaps even though two edges lie 2 points from
    // the page's.
    EXPECT_EQ(snapResizedEdges({}, rect(2, 2, 10, 10), 0, 0, 1080, 1920, 6, {}), SnapResult{});
}

TEST(CanvasGeometry, ResizeLayerFollowsTheHandle) {
    // What a handle does depends on the kind of layer. A shape's corner uses the larger factor, so
    // (300, 150) on a 100 square gives 300 by 300, and shift frees the two sides. An image's
    // corner keeps its proportions even with shift, and its side handles crop. A text's side
    // handle changes the wrapping width and its corner scales the font; its top edge does nothing.
    // No side shrinks below 8.
    struct Case {
        const char* what;
        Layer start;
        bool shift;
        double hx, hy;
        Point p;
        Rect frame;
    } cases[] = {
        {"shape corner keeps aspect", shape(rect(0, 0, 100, 100)), false, 1, 1, {300, 150},
         rect(0, 0, 300, 300)},
        {"shape corner with shift", shape(rect(0, 0, 100, 100)), true, 1, 1, {300, 150},
         rect(0, 0, 300, 150)},
        {"image corner with shift keeps aspect", image(rect(0, 0, 400, 300)), true, 1, 1, {800, 300},
         rect(0, 0, 800, 600)},
        {"past the opposite side: 8 wide", shape(rect(100, 0, 100, 50)), false, 1, 0, {20, 25},
         rect(100, 0, 8, 50)},
        {"left edge keeps the right side", shape(rect(100, 0, 100, 50)), false, -1, 0, {50, 25},
         rect(50, 0, 150, 50)},
        {"handle (0, 0)", shape(rect(1, 2, 3, 4)), false, 0, 0, {50, 25}, rect(1, 2, 3, 4)},
        {"image right edge out: crop full", image(rect(0, 0, 400, 300)), false, 1, 0, {600, 10},
         rect(0, 0, 400, 300)},
        {"image right edge in", image(rect(0, 0, 400, 300)), false, 1, 0, {200, 10},
         rect(0, 0, 200, 300)},
        {"image left edge out", image(rect(0, 0, 200, 300), rect(0.25, 0, 0.5, 1)), false, -1, 0,
         {-150, 10}, rect(-100, 0, 300, 300)},
        {"text top edge", text(rect(0, 0, 300, 100), 40), false, 0, -1, {10, -50},
         rect(0, 0, 300, 100)},
        {"text right edge", text(rect(0, 0, 300, 100), 40), false, 1, 0, {450, 90},
         rect(0, 0, 450, 100)},
        {"text corner", text(rect(0, 0, 300, 100), 40), false, 1, 1, {600, 0}, rect(0, 0, 600, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer out = resizeLayer(c.start, c.shift, c.hx, c.hy, c.p);
        expectRect(out.frame, c.frame.minX(), c.frame.minY(), c.frame.width(), c.frame.height());
    }
    const Rect full{{0, 0}, {1, 1}};
    auto cropOf = [](const Layer& l) { return l.content.get<LayerContent::Image>()->crop; };
    // Halving the width from the side keeps the scale and hides the right half. The corner below
    // scales instead, so its crop stays full.
    EXPECT_EQ(cropOf(resizeLayer(image(rect(0, 0, 400, 300)), false, 1, 0, {200, 10})),
              rect(0, 0, 0.5, 1));
    EXPECT_EQ(cropOf(resizeLayer(image(rect(0, 0, 400, 300)), false, 1, 1, {200, 10})), full);
    // 200 points show half the picture, so all of it would be 400 wide, with 0.25 * 400 = 100
    // hidden on the left. The pull to -150 therefore stops at -100, and the crop grows from 0.5 to
    // 0.75.
    EXPECT_EQ(cropOf(resizeLayer(image(rect(0, 0, 200, 300), rect(0.25, 0, 0.5, 1)), false, -1, 0,
                                 {-150, 10})),
              rect(0, 0, 0.75, 1));
    auto sizeOf = [](const Layer& l) { return l.content.get<LayerContent::Text>()->style.size; };
    EXPECT_EQ(sizeOf(resizeLayer(text(rect(0, 0, 300, 100), 40), false, 1, 0, {450, 90})), 40);
    // The width doubles from 300 to 600, so the font goes from 40 to 80. Dragging far past the
    // opposite corner in the next check stops at a font size of 4.
    EXPECT_EQ(sizeOf(resizeLayer(text(rect(0, 0, 300, 100), 40), false, 1, 1, {600, 0})), 80);
    EXPECT_EQ(sizeOf(resizeLayer(text(rect(0, 0, 300, 100), 10), false, 1, 1, {-500, -500})), 4);
}

TEST(CanvasGeometry, RotatedResizeKeepsTheOppositeCornerAndFlipsChangeNothing) {
    for (double rotation : {30.0, -120.0, 90.0}) {
        Layer start = shape(rect(100, 100, 200, 100), rotation);
        // Corner 0 lies opposite the dragged one and must stay put on screen. Because a layer
        // turns about its centre, and resizing moves that centre, the frame's origin has to be
        // corrected as well as its size.
        Point fixed = toScreen(start, 1, baseCorners(start.frame.size)[0]);
        // In the layer's own coordinates the fixed corner is at (-100, -50), so a pointer at (180,
        // 90) makes it 280 by 140.
        Point pull = toScreen(start, 1, {180, 90});  // beyond the bottom-right corner
        Layer out = resizeLayer(start, true, 1, 1, pull);
        Point after = toScreen(out, 1, baseCorners(out.frame.size)[0]);
        EXPECT_NEAR(after.x, fixed.x, 1e-9);
        EXPECT_NEAR(after.y, fixed.y, 1e-9);
        EXPECT_NEAR(out.frame.width(), 280, 1e-9);
        EXPECT_NEAR(out.frame.height(), 140, 1e-9);
        Layer flipped = start;
        flipped.flipX = flipped.flipY = true;
        EXPECT_EQ(resizeLayer(flipped, true, 1, 1, pull).frame, out.frame);
    }
}

TEST(CanvasGeometry, ZeroSizeLayersStayFinite) {
    // Each of these has a zero that a resize could divide by: the frame's width and height, or the
    // crop's. All nine handle combinations are tried on each layer, including the middle one.
    std::vector<Layer> starts = {shape(rect(10, 10, 0, 0)), image(rect(10, 10, 0, 0)),
                                 image(rect(10, 10, 50, 50), rect(0.5, 0.5, 0, 0)),
                                 text(rect(10, 10, 0, 0), 30)};
    for (const Layer& start : starts) {
        for (double hx : {-1.0, 0.0, 1.0}) {
            for (double hy : {-1.0, 0.0, 1.0}) {
                Layer out = resizeLayer(start, false, hx, hy, {80, 90});
                for (double v : {out.frame.minX(), out.frame.minY(), out.frame.width(),
                                 out.frame.height()}) {
                    EXPECT_TRUE(std::isfinite(v)) << hx << " " << hy;
                }
                if (auto* i = out.content.get<LayerContent::Image>()) {
                    EXPECT_TRUE(std::isfinite(i->crop.width()) && std::isfinite(i->crop.minX()));
                }
                if (auto* t = out.content.get<LayerContent::Text>()) {
                    EXPECT_TRUE(std::isfinite(t->style.size));
                }
            }
        }
    }
    // A crop side of 0 leaves the crop alone.
    Layer out = resizeLayer(starts[2], false, 1, 0, {200, 30});
    EXPECT_EQ(out.content.get<LayerContent::Image>()->crop, rect(0.5, 0.5, 0, 0));
    EXPECT_EQ(resizeLayer(starts[0], false, 1, 0, {nan, 0}).frame, starts[0].frame);
}

TEST(CanvasGeometry, RotationStepsAndReadout) {
    // Without shift an angle is pulled in when it is close to a step, as 43 to 45 and -2 to 0,
    // while 40 and 190 stay. With shift it goes to the nearest multiple of 15: 37 to 30, 38 to 45,
    // and the halfway 37.5 up to 45.
    struct Case {
        double r;
        bool shift;
        double stepped;
    } cases[] = {{43, false, 45}, {40, false, 40}, {40, true, 45}, {37, true, 30},
                 {38, true, 45},  {37.5, true, 45}, {-2, false, 0}, {190, false, 190}};
    for (const Case& c : cases) EXPECT_EQ(stepRotation(c.r, c.shift), c.stepped) << c.r;
    // The readout runs from above -180 up to and including 180, so 190 reads -170 and -180 reads
    // 180.
    EXPECT_EQ(rotationReadout(190), "-170°");
    EXPECT_EQ(rotationReadout(-180), "180°");
    EXPECT_EQ(rotationReadout(44.6), "45°");
    // A quarter turn of the pointer from a rotation of 10: 100.
    EXPECT_NEAR(dragRotation(10, 0, std::acos(-1) / 2, false), 100, 1e-9);
    EXPECT_NEAR(dragRotation(350, 0, std::acos(-1) / 2, false), 80, 1e-9);  // fmod keeps it < 360
}

TEST(CanvasGeometry, CornerPins) {
    Layer layer = shape(rect(0, 0, 200, 100));
    const auto base = baseCorners(layer.frame.size);
    // The corner order used throughout is top left, top right, bottom right, bottom left. The pins
    // are listed in the same order.
    const Point at[4] = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    for (int i = 0; i < 4; ++i) {
        Point q = toScreen(layer, 1, base[std::size_t(i)]);
        EXPECT_NEAR(q.x, at[i].x, 1e-9);
        EXPECT_NEAR(q.y, at[i].y, 1e-9);
    }
    // Pins are offsets from the unpinned corner, rounded to whole points, so (20.4, -9.6) becomes
    // (20, -10).
    auto pins = dragCorner(layer, 1, {}, 0, {20.4, -9.6}, false);
    ASSERT_TRUE(pins);
    EXPECT_EQ(*pins, (CornerPins{{20, -10}, {0, 0}, {0, 0}, {0, 0}}));
    // With the last argument true, a neighbouring corner mirrors the larger part of the offset.
    // Here that is x, so the top right moves by -20; in the next check y is larger and the bottom
    // left moves by -30.
    EXPECT_EQ(dragCorner(layer, 1, {}, 0, {20.4, -9.6}, true),
              (CornerPins{{20, -10}, {-20, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(dragCorner(layer, 1, {}, 0, {5, 30}, true),
              (CornerPins{{5, 30}, {0, 0}, {0, 0}, {0, -30}}));
    // Back to the start: no pins at all.
    EXPECT_FALSE(dragCorner(layer, 1, {}, 2, {200.3, 99.6}, false));
    // Zoom 2: the screen point halves.
    EXPECT_EQ(dragCorner(layer, 2, {}, 2, {420, 200}, false),
              (CornerPins{{0, 0}, {0, 0}, {10, 0}, {0, 0}}));
    // Turned 90°: straight down on screen is the layer's own +x.
    Layer turned = shape(rect(0, 0, 200, 100), 90);
    Point q = toScreen(turned, 1, base[1]);
    // The pointer goes 15 down from where corner 1 appears on screen, so the offset has to be
    // turned back by the layer's rotation before it is stored as a pin.
    auto down = dragCorner(turned, 1, {}, 1, {q.x, q.y + 15}, false);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->topRight, (Point{15, 0}));
    // With flipX the top-left pin's handle sits at the top-right corner.
    Layer flipped = layer;
    flipped.flipX = true;
    Point tl = toScreen(flipped, 1, base[0]);
    EXPECT_NEAR(tl.x, 200, 1e-9);
    EXPECT_NEAR(tl.y, 0, 1e-9);
}

TEST(CanvasGeometry, ToLocalInvertsToScreen) {
    for (double rotation : {0.0, 33.0, 90.0, -145.0, 270.0}) {
        for (int flips = 0; flips < 4; ++flips) {
            for (double zoom : {0.05, 0.35, 1.0, 2.0, 8.0}) {
                Layer layer = shape(rect(-40, 75, 310, 120), rotation);
                // The two low bits of the counter cover the four combinations of flips.
                layer.flipX = flips & 1;
                layer.flipY = flips & 2;
                for (Point p : {Point{0, 0}, Point{-155, 60}, Point{33.5, -17.25}}) {
                    // Both conversions must use the same zoom. (-155, 60) is the bottom-left
                    // corner of the 310 by 120 layer, so a point on its edge is covered as well as
                    // the centre and one inside.
                    Point back = toLocal(layer, zoom, toScreen(layer, zoom, p));
                    EXPECT_NEAR(back.x, p.x, 1e-9);
                    EXPECT_NEAR(back.y, p.y, 1e-9);
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelmora
