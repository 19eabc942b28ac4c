// What the layer tools' changes look like on the rendered page.

#include <gtest/gtest.h>

#include <string>

#include "agent/families/LayerToolFixture.h"

namespace pelmora::testing {
namespace {

// Changes layers through the tools and judges the result by probing the rendered page. The
// expected colours are worked out by hand or come from a render made before the change. Shapes and
// probe points are placed so that a wrong blend, a filter that spreads or a misplaced style shows
// at one known pixel. The last test instead reads the stored values, to see how far extreme
// numbers are held back.
class LayerToolPixels : public LayerToolTest {};

TEST_F(LayerToolPixels, MultiplyAtHalfOpacityFollowsTheBlendFormula) {
    // sRGB bytes 204, 102, 51 under 128, 128, 255.
    openPage({32, 32}, {colorLayer("Base", {0.8, 0.4, 0.2, 1}, {{0, 0}, {32, 32}}),
                        colorLayer("Top", {128.0 / 255, 128.0 / 255, 1, 1}, {{0, 0}, {32, 32}})});
    callJSON("set_layer", {{"layer_id", idOf("Top")}, {"blend", "multiply"}, {"opacity", 0.5}});
    // Half of the base plus half of the multiplied value. For 204 under 128 the product is 102.4,
    // so the result is 102 + 51.2, rounded to 153. Under 255 the base stays as it is, so blue
    // remains 51.
    const auto mix = [](double base, double top) {
        return static_cast<int>(std::lround(0.5 * base + 0.5 * base * top / 255));
    };
    EXPECT_TRUE(near(probe(renderPage(), 16, 16), opaque(mix(204, 128), mix(102, 128), mix(51, 255))));
}

TEST_F(LayerToolPixels, AnInvertLayerTurnsRedCyanAndClippedOnlyItsBase) {
    // Green fills the page; red covers its left half.
    openPage({40, 20}, {colorLayer("Green", {0, 1, 0, 1}, {{0, 0}, {40, 20}}),
                        colorLayer("Red", {1, 0, 0, 1}, {{0, 0}, {20, 20}})});
    const std::string invert =
        callJSON("add_adjustment_layer", {{"kind", "invert"}, {"above_layer_id", idOf("Red")}})["layer_id"];
    QImage page = renderPage();
    // Unclipped, the layer inverts all that lies below it: red turns cyan, and the green that Red
    // doesn't cover turns magenta.
    EXPECT_TRUE(near(probe(page, 10, 10), opaque(0, 255, 255)));
    EXPECT_TRUE(near(probe(page, 30, 10), opaque(255, 0, 255)));

    // Clipping limits it to Red, the layer directly under it. The right half goes back to plain
    // green, while the left stays cyan.
    EXPECT_EQ(callJSON("set_layer", {{"layer_id", invert}, {"clipped", true}}), (Json{{"clipped", true}}));
    page = renderPage();
    EXPECT_TRUE(near(probe(page, 10, 10), opaque(0, 255, 255)));
    EXPECT_TRUE(near(probe(page, 30, 10), opaque(0, 255, 0)));
}

TEST_F(LayerToolPixels, ASmartFilterChangesOnlyItsLayerAndFadeZeroNothing) {
    // A two-tone layer on the left, a plain one on the right.
    openPage({64, 32}, {colorLayer("Left", {0.2, 0.4, 0.9, 1}, {{0, 0}, {28, 32}}),
                        colorLayer("Stripe", {1, 0.9, 0.1, 1}, {{8, 0}, {8, 32}}),
                        colorLayer("Right", {0.9, 0.3, 0.3, 1}, {{36, 0}, {28, 32}})});
    // The reference for both steps. At fade 0 the whole image must match it exactly, without
    // tolerance.
    const QImage before = renderPage();

    callJSON("add_smart_filter", {{"layer_id", idOf("Left")}, {"kind", "findEdges"}, {"fade", 0}});
    EXPECT_EQ(renderPage(), before);

    callJSON("add_smart_filter", {{"layer_id", idOf("Left")}, {"kind", "emboss"}});
    const QImage after = renderPage();
    EXPECT_FALSE(near(probe(after, 4, 16), probe(before, 4, 16)));
    // Right starts 8 pixels after Left ends, so a filter that reached beyond its own layer would
    // show up here. These probes are compared exactly too.
    for (const int x : {40, 50, 60})
        EXPECT_EQ(probe(after, x, 16), probe(before, x, 16)) << x;
}

TEST_F(LayerToolPixels, TheDefaultDropShadowFallsBelowAndTheInsideStrokeStaysInTheFrame) {
    openPage({100, 120}, {colorLayer("Box", {1, 1, 1, 1}, {{30, 30}, {40, 40}})});
    // The box and the page are both white, so whatever is darker in the next render comes from the
    // shadow.
    const QImage plain = renderPage();
    EXPECT_EQ(call("set_layer_style", {{"layer_id", idOf("Box")}, {"style", "drop_shadow"}}).text, "Styled.");
    const QImage shadowed = renderPage();
    // 12 px below the box's bottom edge is darker; 12 px above its top edge is not.
    EXPECT_LT(probe(shadowed, 50, 70 + 12).g, probe(plain, 50, 70 + 12).g - 10);
    EXPECT_TRUE(near(probe(shadowed, 50, 30 - 12), probe(plain, 50, 30 - 12), 3));

    // A fresh page, so the shadow doesn't darken the points around the stroke.
    openPage({100, 100}, {colorLayer("Box", {1, 1, 1, 1}, {{30, 30}, {40, 40}})});
    call("set_layer_style", {{"layer_id", idOf("Box")}, {"style", "stroke"}, {"position", "inside"},
                             {"color", "#000000"}, {"size", 6}});
    const QImage stroked = renderPage();
    // The stroke fills the outer 6 pixels of the box, x 30 to 36 and y 64 to 70 at the two probes.
    // The points checked next lie 2 pixels outside the frame, where a stroke centred on the edge
    // would still reach.
    EXPECT_TRUE(near(probe(stroked, 32, 50), opaque(0, 0, 0), 8));
    EXPECT_TRUE(near(probe(stroked, 50, 67), opaque(0, 0, 0), 8));
    for (const auto& [x, y] : {std::pair{28, 50}, std::pair{72, 50}, std::pair{50, 28}, std::pair{50, 72}})
        EXPECT_TRUE(near(probe(stroked, x, y), opaque(255, 255, 255))) << x << ", " << y;
}

TEST_F(LayerToolPixels, HugeSizesAreHeldToThePageAndStillRender) {
    openPage({64, 48}, {colorLayer("Box", {0.2, 0.6, 0.9, 1}, {{16, 12}, {32, 24}})});
    const std::string box = idOf("Box");
    const Json huge = 1e9;
    callJSON("add_smart_filter", {{"layer_id", box}, {"kind", "lensBlur"}, {"amount", huge}, {"radius", huge}});
    callJSON("add_smart_filter", {{"layer_id", box}, {"kind", "unsharpMask"}, {"amount", huge}, {"radius", -1e9}});
    for (const char* style : {"drop_shadow", "outer_glow", "stroke", "inner_glow", "bevel"})
        call("set_layer_style", {{"layer_id", box}, {"style", style}, {"size", huge}, {"x", -1e9}, {"y", huge}});
    // Looked up after the last call, so it shows the values as all the tools left them.
    const Layer& layer = layerNamed("Box");
    // Held to the page's larger side, never below a slider's own reach (the lens blur's 80),
    // and the unsharp mask's amount to ten of its slider ranges.
    EXPECT_EQ(layer.filters->at(0).amount, 80);
    // The limits keep the sign: the radius of -1e9 becomes -64, the page's larger side, and not 0.
    EXPECT_EQ(layer.filters->at(1).amount, 50);
    EXPECT_EQ(layer.filters->at(1).radius, -64);
    EXPECT_EQ(layer.effects.shadow->blur, 64);
    EXPECT_EQ(layer.effects.shadow->offsetX, -64);
    EXPECT_EQ(layer.effects.shadow->offsetY, 64);
    EXPECT_EQ(layer.effects.glow->radius, 64);
    EXPECT_EQ(layer.effects.outline->width, 64);
    EXPECT_EQ(layer.effects.bevel->size, 64);
    // Rendering with both filters and all five styles at their limits must still give a picture of
    // the page's size.
    EXPECT_EQ(renderPage().size(), QSize(64, 48));
}

}  // namespace
}  // namespace pelmora::testing
