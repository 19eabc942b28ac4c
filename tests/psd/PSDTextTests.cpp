// Type layers read as live text: refusals, the style brought over, font matching and where the
// frame lands.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "psd/PSDBuilder.h"
#include "psd/PSDText.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using namespace pelmora::test;

// Reads type layers built from small text specs and checks what becomes of them: refused, or
// turned into live text with a style, a rotation and a frame. A test changes a few fields of a
// TestText, typeToolBlock turns it into bytes, and readTextLayer gives the layer or nothing. Style
// checks look at values alone, while frame checks lay the text out again and compare where
// baselines and ink fall. The font checks need DejaVu Sans installed. The bounds are those of the
// layer's pixels; left empty, they leave the frame where the transform puts it.
std::optional<PSDTextLayer> readSpec(const TestText& spec, Rect bounds = {}) {
    return PSDText::readTextLayer(typeToolBlock(spec), bounds);
}

// A turn with a uniform scale, as two axis vectors followed by the origin (100, 200). turned(2,
// 30) gives about {1.73, 1, -1, 1.73, 100, 200}.
std::array<double, 6> turned(double scale, double degrees) {
    const double r = degrees * std::numbers::pi / 180;
    return {scale * std::cos(r), scale * std::sin(r), -scale * std::sin(r), scale * std::cos(r), 100, 200};
}

TEST(PSDText, RefusesWhatLiveTextCannotShow) {
    struct Case {
        const char* what;
        TestText spec;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh TestText, so a refusal can only come from the one change made
    // to it.
    const auto add = [&](const char* what, auto change) {
        TestText spec;
        change(spec);
        cases.push_back({what, spec});
    };
    // The axes (1, 0) and (0.5, 1) are not perpendicular, so no rotation with a scale gives this
    // matrix.
    add("skewed", [](TestText& s) { s.transform = {1, 0, 0.5, 1, 0, 0}; });
    // The determinant is -1, a flip that no rotation angle can express.
    add("mirrored", [](TestText& s) { s.transform = {1, 0, 0, -1, 0, 0}; });
    add("vertical", [](TestText& s) { s.orientation = "Vrtc"; });
    add("warped", [](TestText& s) { s.warp = "warpArc"; });
    // The flag sits in the normal sheet and not in the run, so the check has to look beyond the
    // run's own style.
    add("faux bold in the normal sheet", [](TestText& s) { s.normalStyle = "/FauxBold true"; });
    add("faux italic", [](TestText& s) { s.runStyle += " /FauxItalic true"; });
    add("strikethrough", [](TestText& s) { s.runStyle += " /Strikethrough true"; });
    add("horizontal scale", [](TestText& s) { s.runStyle += " /HorizontalScale 1.5"; });
    add("small caps", [](TestText& s) { s.runStyle += " /FontCaps 1"; });
    add("superscript", [](TestText& s) { s.runStyle += " /FontBaseline 1"; });
    add("baseline shift", [](TestText& s) { s.runStyle += " /BaselineShift 2.0"; });
    // The size is judged after the transform: 0.12 px at scale 0.01 means a font size of 12, which
    // would be accepted at scale 1.
    add("0.12 px", [](TestText& s) {
        s.runStyle.clear();
        s.transform = {0.01, 0, 0, 0.01, 0, 0};
    });
    add("zero size", [](TestText& s) { s.runStyle = "/FontSize 0.0"; });
    for (const Case& c : cases) EXPECT_FALSE(readSpec(c.spec)) << c.what;

    // Cut short anywhere: nothing, and no throw.
    const PSDBytes whole = typeToolBlock(TestText{});
    // Every seventh length is tried, from 0 to just short of the whole block.
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        EXPECT_FALSE(PSDText::readBlock(PSDByteView(whole).first(n))) << n;
    }
    // Shows that the prefixes failed for being short, not because the block itself is unreadable.
    EXPECT_TRUE(PSDText::readBlock(whole));
}

TEST(PSDText, StyleValuesComeOverFromTheFirstRuns) {
    struct Case {
        const char* what;
        std::string runStyle;
        std::string paragraph;
        std::function<void(const TextStyle&)> check;
    };
    // Tracking counts thousandths of the font size, so 50 gives 0.05, and 9000 is held at 5. A
    // spacing of exactly 0 means kerning off; when kerning is not switched off, tracking 0 becomes
    // 0.00001, too small to see but not 0. Colour values put alpha first and are clamped: [ 0.5
    // 1.0 0.0 2.0 ] is red 1, green 0, blue 1 at alpha 0.5.
    const std::vector<Case> cases = {
        {"caps 2", "/FontSize 12.0 /FontCaps 2", "", [](const TextStyle& s) { EXPECT_TRUE(s.uppercase); }},
        {"tracking 0, kerning missing", "/FontSize 12.0 /Tracking 0", "",
         [](const TextStyle& s) { EXPECT_EQ(s.letterSpacing, 0.00001); }},
        {"tracking 0, kerning off", "/FontSize 12.0 /Tracking 0 /AutoKerning false", "",
         [](const TextStyle& s) { EXPECT_EQ(s.letterSpacing, 0); }},
        {"tracking 50", "/FontSize 12.0 /Tracking 50", "", [](const TextStyle& s) { EXPECT_EQ(s.letterSpacing, 0.05); }},
        {"tracking 9000", "/FontSize 12.0 /Tracking 9000", "", [](const TextStyle& s) { EXPECT_EQ(s.letterSpacing, 5); }},
        {"justify all", "/FontSize 12.0", "/Justification 6",
         [](const TextStyle& s) { EXPECT_EQ(s.alignment, TextAlign::leading); }},
        {"centred", "/FontSize 12.0", "/Justification 2", [](const TextStyle& s) { EXPECT_EQ(s.alignment, TextAlign::center); }},
        {"right", "/FontSize 12.0", "/Justification 1", [](const TextStyle& s) { EXPECT_EQ(s.alignment, TextAlign::trailing); }},
        {"fill colour", "/FontSize 12.0 /FillColor << /Type 1 /Values [ 0.5 1.0 0.0 2.0 ] >>", "",
         [](const TextStyle& s) { EXPECT_EQ(s.fill, Fill::color(RGBA{1, 0, 1, 0.5})); }},
        {"default fill", "/FontSize 12.0", "", [](const TextStyle& s) { EXPECT_EQ(s.fill, Fill::color(RGBA{0, 0, 0, 1})); }},
        {"stroke", "/FontSize 10.0 /StrokeFlag true /OutlineWidth 4.0 /StrokeColor << /Type 1 /Values [ 1 0 0 1 ] >>", "",
         [](const TextStyle& s) {
             EXPECT_EQ(s.strokeColor, (RGBA{0, 0, 1, 1}));
             // The width becomes a fraction of the font size and is halved: 4 / 10 / 2 = 0.2.
             EXPECT_DOUBLE_EQ(s.strokeWidth, 0.2);
         }},
        {"underline", "/FontSize 12.0 /Underline true", "", [](const TextStyle& s) { EXPECT_TRUE(s.underline); }},
    };
    for (const Case& c : cases) {
        TestText spec;
        spec.runStyle = c.runStyle;
        spec.paragraph = c.paragraph;
        const auto layer = readSpec(spec);
        // Stops here, because the check below dereferences the layer.
        ASSERT_TRUE(layer) << c.what;
        c.check(layer->content.style);
    }
}

TEST(PSDText, TextTransformAndLeading) {
    TestText spec;
    // Both \r and \x03 become \n, and the \r at the very end is dropped. The escape stops before
    // "two" because t is not a hex digit; a word starting with a to f would be swallowed into it.
    spec.text = "one\r\x03two\rthree\r";
    spec.transform = turned(2, 30);
    spec.runStyle = "/FontSize 20.0 /AutoLeading false /Leading 40.0";
    const auto layer = readSpec(spec);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->content.text, "one\n\ntwo\nthree");
    EXPECT_NEAR(layer->rotation, 30, 1e-9);
    // The transform's scale goes into the font size, 20 × 2, so the layer itself carries only the
    // rotation.
    EXPECT_DOUBLE_EQ(layer->content.style.size, 40);
    // A leading of 40 points at scale 2 is a baseline pitch of 80 pixels.
    EXPECT_NEAR(PSDText::measureLeading(layer->content.style), 80, 0.5);

    spec.text = "one\rtwo";
    spec.transform = {1, 0, 0, 1, 100, 200};
    // Replacing the run style drops the fixed leading, so the paragraph's factor applies: 1.5 × 20
    // = 30 pixels at scale 1.
    spec.runStyle = "/FontSize 20.0";
    spec.paragraph = "/AutoLeading 1.5";
    const auto automatic = readSpec(spec);
    ASSERT_TRUE(automatic);
    EXPECT_NEAR(PSDText::measureLeading(automatic->content.style), 30, 0.5);
    // Nothing this short wraps at a width of 1000, so the two lines come from the \r alone.
    EXPECT_EQ(PSDText::layoutLines(automatic->content, 1000).size(), 2u);
}

TEST(PSDText, FontsInstalledOrOfTheSystemFamilies) {
    struct Case {
        const char* name;
        std::optional<PSDText::FontMatch> match;
    };
    // Cuts such as Display, Text and Large fold into one family, and some weights take a
    // neighbour's name: Thin becomes light, Demibold semibold. The two NewYork italics get no
    // match, though NewYorkLarge-Black has one and an SF Pro italic is accepted.
    const std::vector<Case> system = {
        {"SFPro-BoldItalic", PSDText::FontMatch{"SF Pro", FontWeight::bold, true}},
        {"SFProRounded-Semibold", PSDText::FontMatch{"SF Pro Rounded", FontWeight::semibold, false}},
        {".SFNS-Regular", PSDText::FontMatch{"SF Pro", FontWeight::regular, false}},
        {"SFProDisplay-Thin", PSDText::FontMatch{"SF Pro", FontWeight::light, false}},
        {"SFUIText-Demibold", PSDText::FontMatch{"SF Pro", FontWeight::semibold, false}},
        {"NewYorkLarge-Black", PSDText::FontMatch{"New York", FontWeight::black, false}},
        {".NewYork-Italic", std::nullopt},
        {"NewYork-Italic", std::nullopt},
        {"Helvetica", std::nullopt},
    };
    for (const Case& c : system) EXPECT_EQ(PSDText::matchSystemFont(c.name), c.match) << c.name;

    const std::vector<Case> installed = {
        {"DejaVuSans", PSDText::FontMatch{"DejaVu Sans", FontWeight::regular, false}},
        {"DejaVuSans-Bold", PSDText::FontMatch{"DejaVu Sans", FontWeight::bold, false}},
        {"DejaVuSans-BoldOblique", PSDText::FontMatch{"DejaVu Sans", FontWeight::bold, true}},
        {"dejavusans", std::nullopt},  // the exact name only
        {"ArialMT", std::nullopt},     // never a stand-in of the substitution table
    };
    for (const Case& c : installed) EXPECT_EQ(PSDText::matchInstalledFont(c.name), c.match) << c.name;

    TestText spec;
    spec.font = "DejaVuSans-Bold";
    auto layer = readSpec(spec);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->fontAvailable);
    EXPECT_EQ(layer->content.style.fontName, "DejaVu Sans");
    EXPECT_EQ(layer->content.style.weight, FontWeight::bold);
    // An unknown font does not refuse the layer. It is flagged as unavailable, and its raw name is
    // kept as the style's font name.
    spec.font = "ArialMT";
    layer = readSpec(spec);
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->fontAvailable);
    EXPECT_EQ(layer->fontPostScriptName, "ArialMT");
    EXPECT_EQ(layer->content.style.fontName, "ArialMT");
    // The name ArialMT holds no weight; bold is what a TextStyle has when none is set.
    EXPECT_EQ(layer->content.style.weight, FontWeight::bold);
}

TEST(PSDText, FramesPutTheTextWhereItWasDrawn) {
    // Point text: the first baseline's anchor lands on the transform's origin.
    TestText spec;
    spec.runStyle = "/FontSize 24.0";
    const auto point = readSpec(spec);
    ASSERT_TRUE(point);
    // Laid out at the frame's own width the text must stay on one line; a frame fitted a shade too
    // narrow would wrap its own text.
    const auto lines = PSDText::layoutLines(point->content, point->frame.width());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(point->frame.minX() + PSDText::anchorX(lines[0], point->content.style), 100, 1e-6);
    EXPECT_NEAR(point->frame.minY() + lines[0].baseline, 200, 1e-6);
    EXPECT_EQ(point->frame.height(), measureHeight(point->content, point->frame.width()).height);

    // Paragraph text: the box's width; a box without width is point text.
    spec.rendered = "/Shapes << /Children [ << /Cookie << /Photoshop << /ShapeType 1 /BoxBounds [ 0 0 300 100 ] >> >> >> ] >>";
    const auto paragraph = readSpec(spec);
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->frame.width(), 300);
    EXPECT_NEAR(paragraph->frame.minX(), 100, 1e-6);
    // The box's top edge at the origin: the first line's ascent starts there.
    const TextFont font = resolveFont(paragraph->content.style, 1);
    // Dividing by unitsPerPoint brings the font's ascent to the units of the layout, so it can be
    // subtracted from a baseline.
    const double ascent = QFontMetricsF(font.font).ascent() / font.unitsPerPoint();
    const auto boxLines = PSDText::layoutLines(paragraph->content, 300);
    EXPECT_NEAR(paragraph->frame.minY() + boxLines[0].baseline - ascent, 200, 1e-6);
    // The frame starts baseline - ascent above the box's top. That gap is added to the box height
    // of 100 so the bottom edge is still covered, and the sum is rounded up.
    EXPECT_EQ(paragraph->frame.height(), std::ceil(100 + boxLines[0].baseline - ascent));
    // Left and right are both 300, which makes the width 0.
    spec.rendered = "/Shapes << /Children [ << /Cookie << /Photoshop << /ShapeType 1 /BoxBounds [ 300 0 300 100 ] >> >> >> ] >>";
    EXPECT_EQ(readSpec(spec)->frame, point->frame);

    // The layer's pixels move the frame once they lie far enough off: max(t / 2, 8) pixels.
    struct Case {
        double size;
        double offset;
        bool moves;
    };
    // At size 12 half the size is 6, so the floor of 8 decides: 10 moves, 6 does not. At size 24
    // the limit is 12: 10 stays, 13 moves.
    for (const Case& c : {Case{12, 10, true}, Case{12, 6, false}, Case{24, 10, false}, Case{24, 13, true}}) {
        TestText sized;
        sized.runStyle = "/FontSize " + std::to_string(c.size);
        const auto plain = readSpec(sized);
        ASSERT_TRUE(plain);
        const auto ink = PSDText::inkBounds(plain->content, plain->frame, 0);
        ASSERT_TRUE(ink);
        // The text's own ink, shifted sideways, serves as the pixel bounds, so the offset is the
        // exact distance between the two.
        Rect bounds = *ink;
        bounds.origin.x += c.offset;
        const auto moved = readSpec(sized, bounds);
        ASSERT_TRUE(moved);
        // A moved frame takes the whole offset, not just the part beyond the limit.
        EXPECT_NEAR(moved->frame.minX() - plain->frame.minX(), c.moves ? c.offset : 0, 1e-6) << c.size << " " << c.offset;
    }

    // Turned text: the ink turns with the frame about its centre.
    spec = TestText{};
    spec.transform = turned(1, 90);
    const auto upright = readSpec(spec);
    ASSERT_TRUE(upright);
    const auto flat = PSDText::inkBounds(upright->content, upright->frame, 0);
    // Both calls get the same frame, since rotation is kept apart from it; the quarter turn alone
    // swaps width and height.
    const auto standing = PSDText::inkBounds(upright->content, upright->frame, 90);
    ASSERT_TRUE(flat && standing);
    EXPECT_NEAR(flat->width(), standing->height(), 1e-6);
    EXPECT_NEAR(flat->height(), standing->width(), 1e-6);
}

}  // namespace
}  // namespace pelmora
