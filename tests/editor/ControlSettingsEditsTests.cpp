// The changes the context toolbar's controls and the inspector's text tab hand to LayerEditing:
// what each does to a layer, and that it leaves other kinds of layer alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/LayerChanges.h"
#include "editor/LayerEditing.h"
#include "editor/LayerPageFixture.h"
#include "editor/ShapeChanges.h"
#include "editor/TextChanges.h"

namespace pelmora {
namespace {

using testing::LayerPageTest;

constexpr RGBA red{1, 0, 0, 1};
constexpr RGBA blue{0, 0, 1, 1};
// Neon's text colour and glow.
constexpr RGBA neonFill{224.0 / 255, 242.0 / 255, 254.0 / 255, 1};
const GlowEffect neonGlow{RGBA{96.0 / 255, 165.0 / 255, 250.0 / 255, 1}, 30, 0.9};

Layer textLayer(const std::string& name, Rect frame) {
    Layer layer;
    layer.name = name;
    layer.frame = frame;
    layer.content = LayerContent::text(TextContent{name, TextStyle{}});
    // Fitted already, so that a change of the layer refits nothing it did not change.
    refitTextHeight(layer);
    return layer;
}

TextStyle& styleOf(Layer& layer) { return layer.content.getMutable<LayerContent::Text>()->style; }
ShapeContent& shapeOf(Layer& layer) { return *layer.content.getMutable<LayerContent::Shape>(); }

// One change applied to a layer value as the editor applies it; the other layers of each case
// are of other kinds and must come out as they went in.
struct ChangeCase {
    const char* what;
    std::function<void(Layer&)> seed;
    LayerEditing::Change change;
    std::function<void(Layer&)> expect;
};

void runChangeCases(const Layer& start, const std::vector<Layer>& others,
                    const std::vector<ChangeCase>& cases) {
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Layer layer = start;
        if (c.seed) c.seed(layer);
        Layer expected = layer;
        c.expect(expected);
        c.change(layer);
        EXPECT_EQ(layer, expected);
        for (Layer other : others) {
            const Layer untouched = other;
            c.change(other);
            EXPECT_EQ(other, untouched) << other.name;
        }
    }
}

class ControlSettingsTest : public LayerPageTest {
protected:
    static Layer shapeLayer() { return box("Box", {{0, 0}, {100, 50}}); }
    static Layer pictureLayer() {
        Layer layer = box("Photo", {{0, 0}, {100, 50}});
        layer.content = imageOf(Uuid::random());
        return layer;
    }
};

TEST_F(ControlSettingsTest, TextChangesTouchOnlyTheStyleOfTextLayers) {
    namespace TC = TextChanges;
    const auto none = [](Layer&) {};
    const std::vector<ChangeCase> cases = {
        {"font", {}, TC::setFont("Futura"), [](Layer& l) { styleOf(l).fontName = "Futura"; }},
        {"size", {}, TC::setSize(33), [](Layer& l) { styleOf(l).size = 33; }},
        {"larger", {}, TC::enlarge(4), [](Layer& l) { styleOf(l).size = 100; }},
        {"smaller", {}, TC::reduce(4, 4), [](Layer& l) { styleOf(l).size = 92; }},
        {"smaller stops at the smallest", [](Layer& l) { styleOf(l).size = 6; }, TC::reduce(4, 4),
         [](Layer& l) { styleOf(l).size = 4; }},
        {"fill", {}, TC::setFill(red), [](Layer& l) { styleOf(l).fill = Fill::color(red); }},
        {"weight", {}, TC::setWeight(FontWeight::light),
         [](Layer& l) { styleOf(l).weight = FontWeight::light; }},
        {"italic", {}, TC::setItalic(true), [](Layer& l) { styleOf(l).italic = true; }},
        {"uppercase", {}, TC::setUppercase(true), [](Layer& l) { styleOf(l).uppercase = true; }},
        {"centre to trailing", {}, TC::cycleAlignment(),
         [](Layer& l) { styleOf(l).alignment = TextAlign::trailing; }},
        {"trailing to leading", [](Layer& l) { styleOf(l).alignment = TextAlign::trailing; },
         TC::cycleAlignment(), [](Layer& l) { styleOf(l).alignment = TextAlign::leading; }},
        {"leading to centre", [](Layer& l) { styleOf(l).alignment = TextAlign::leading; },
         TC::cycleAlignment(), [](Layer& l) { styleOf(l).alignment = TextAlign::center; }},
        {"letters", {}, TC::setLetterSpacing(0.12),
         [](Layer& l) { styleOf(l).letterSpacing = 0.12; }},
        {"lines", {}, TC::setLineHeight(1.5), [](Layer& l) { styleOf(l).lineHeight = 1.5; }},
        {"outline colour gives a width", {}, TC::setOutlineColor(red),
         [](Layer& l) {
             styleOf(l).strokeColor = red;
             styleOf(l).strokeWidth = TC::defaultOutlineWidth;
         }},
        {"outline colour keeps a width", [](Layer& l) { styleOf(l).strokeWidth = 0.1; },
         TC::setOutlineColor(red), [](Layer& l) { styleOf(l).strokeColor = red; }},
        {"outline width gives a colour", {}, TC::setOutlineWidth(0.15),
         [](Layer& l) {
             styleOf(l).strokeWidth = 0.15;
             styleOf(l).strokeColor = TC::defaultOutlineColor;
         }},
        {"outline width keeps a colour", [](Layer& l) { styleOf(l).strokeColor = blue; },
         TC::setOutlineWidth(0.15), [](Layer& l) { styleOf(l).strokeWidth = 0.15; }},
        {"effect none clears the outline and the layer's effects",
         [](Layer& l) {
             l.effects.shadow = ShadowEffect{};
             styleOf(l).strokeColor = red;
             styleOf(l).strokeWidth = 0.1;
         },
         TC::applyEffect("none"),
         [](Layer& l) {
             l.effects = Effects{};
             styleOf(l).strokeColor.reset();
             styleOf(l).strokeWidth = 0;
         }},
        {"effect glow", {}, TC::applyEffect("glow"),
         [](Layer& l) {
             styleOf(l).fill = Fill::color(neonFill);
             l.effects.glow = neonGlow;
         }},
        {"effect outline", {}, TC::applyEffect("outline"),
         [](Layer& l) {
             styleOf(l).strokeColor = RGBA{0, 0, 0, 1};
             styleOf(l).strokeWidth = 0.07;
         }},
        {"effect shadow", {}, TC::applyEffect("shadow"),
         [](Layer& l) { l.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.55}, 24, 0, 12}; }},
        {"effect of no preset", {}, TC::applyEffect("sparkles"), none},
        {"look none keeps the layer's effects",
         [](Layer& l) {
             l.effects.shadow = ShadowEffect{};
             styleOf(l).highlight = red;
         },
         TC::applyLook("none"), [](Layer& l) { styleOf(l).highlight.reset(); }},
        {"look shadow adds no shadow", {}, TC::applyLook("shadow"), none},
        {"look glow", {}, TC::applyLook("glow"),
         [](Layer& l) {
             styleOf(l).fill = Fill::color(neonFill);
             l.effects.glow = neonGlow;
         }},
        {"look of no preset", {}, TC::applyLook("sparkles"), none},
    };
    runChangeCases(textLayer("Title", {{0, 0}, {300, 80}}), {shapeLayer(), pictureLayer()}, cases);
}

TEST_F(ControlSettingsTest, ShapeChangesKeepTheShapeVisibleAndTouchOnlyShapes) {
    namespace SC = ShapeChanges;
    const std::vector<ChangeCase> cases = {
        {"fill colour", {}, SC::setFillColor(red),
         [](Layer& l) { shapeOf(l).fill = Fill::color(red); }},
        {"border colour gives a width", {}, SC::setBorderColor(red),
         [](Layer& l) {
             shapeOf(l).strokeColor = red;
             shapeOf(l).strokeWidth = SC::visibleBorderWidth;
         }},
        {"border colour keeps a width", [](Layer& l) { shapeOf(l).strokeWidth = 2; },
         SC::setBorderColor(red), [](Layer& l) { shapeOf(l).strokeColor = red; }},
        {"border width gives white", {}, SC::setBorderWidth(8),
         [](Layer& l) {
             shapeOf(l).strokeWidth = 8;
             shapeOf(l).strokeColor = RGBA{1, 1, 1, 1};
         }},
        {"no border leaves the colour absent", [](Layer& l) { shapeOf(l).strokeWidth = 4; },
         SC::setBorderWidth(0), [](Layer& l) { shapeOf(l).strokeWidth = 0; }},
        {"border width keeps a colour", [](Layer& l) { shapeOf(l).strokeColor = blue; },
         SC::setBorderWidth(16), [](Layer& l) { shapeOf(l).strokeWidth = 16; }},
        {"dashed", {}, SC::toggleDash(), [](Layer& l) { shapeOf(l).dashed = true; }},
        {"solid again", [](Layer& l) { shapeOf(l).dashed = true; }, SC::toggleDash(),
         [](Layer& l) { shapeOf(l).dashed = false; }},
        {"gradient", {}, SC::setGradient(red, blue, 45),
         [](Layer& l) { shapeOf(l).fill = Fill::linear({{red, 0}, {blue, 1}}, 45); }},
        {"no fill gives a white border", {}, SC::removeFill(),
         [](Layer& l) {
             shapeOf(l).fill.reset();
             shapeOf(l).strokeColor = RGBA{1, 1, 1, 1};
             shapeOf(l).strokeWidth = SC::visibleBorderWidth;
         }},
        {"no fill keeps a border",
         [](Layer& l) {
             shapeOf(l).strokeColor = blue;
             shapeOf(l).strokeWidth = 2;
         },
         SC::removeFill(), [](Layer& l) { shapeOf(l).fill.reset(); }},
    };
    runChangeCases(shapeLayer(), {textLayer("Title", {{0, 0}, {300, 80}}), pictureLayer()}, cases);
}

}  // namespace
}  // namespace pelmora
