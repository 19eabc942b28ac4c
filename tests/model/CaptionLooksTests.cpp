// The nine caption looks as data: styles, spoken-word colours, rectangles, the gradient of
// the gradient look, and changing a caption's look.

#include "model/CaptionLooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/CaptionGradient.h"

namespace pelmora {
namespace {

// Compares with a tolerance of 1e-9, because the rectangles come from products such as 0.66 * 1920
// that need not be exact in floating point. The label names the failing case, since many cases
// share these four lines.
void expectRect(const Rect& actual, double x, double y, double width, double height,
                const std::string& label) {
    EXPECT_NEAR(actual.origin.x, x, 1e-9) << label;
    EXPECT_NEAR(actual.origin.y, y, 1e-9) << label;
    EXPECT_NEAR(actual.size.width, width, 1e-9) << label;
    EXPECT_NEAR(actual.size.height, height, 1e-9) << label;
}

// Expected sizes are shares of the canvas height: 4% for karaoke and 10.5% for slam, or 5% and 14%
// on the landscape canvas. For 1920 x 1080 that gives 0.05 * 1080 = 54 and 0.14 * 1080 = 151.2.
TEST(CaptionLooks, WorkedSizesAndRectanglesOnThreeCanvases) {
    struct Case {
        double W, H, size, slamSize;
        // An empty slamRect has width 0, which tells the loop to skip the slam rectangle for that
        // canvas; the slam size is still checked.
        Rect rect, slamRect;
    };
    // The band is 16% of the height on each canvas. Its top is at 66% of the height, or 78% in
    // landscape: 0.66 * 1920 = 1267.2 and 0.78 * 1080 = 842.4. The side margin is 12% of the width
    // on the tall canvas, 10% in landscape and 6% on the rest, so the last two rows show which
    // side of each limit the exact ratios fall on.
    const Case cases[] = {
        {1080,
         1920,
         76.8,
         201.6,
         {{129.6, 1267.2}, {820.8, 307.2}},
         {{129.6, 1178.88}, {820.8, 483.84}}},
        // Slam's rectangle is held against the bottom edge.
        {1920, 1080, 54, 151.2, {{192, 842.4}, {1536, 172.8}}, {{192, 717.12}, {1536, 362.88}}},
        {1080, 1080, 43.2, 113.4, {{64.8, 712.8}, {950.4, 172.8}}, {}},
        // Exactly 1.2 : 1 is not landscape; H exactly 1.3 W is not tall.
        {1200, 1000, 40, 105, {{72, 660}, {1056, 160}}, {}},
        {1000, 1300, 52, 136.5, {{60, 858}, {880, 208}}, {}},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.W) + " x " + std::to_string(c.H);
        EXPECT_NEAR(makeCaptionStyle(CaptionPreset::karaoke, c.W, c.H).size, c.size, 1e-9) << label;
        EXPECT_NEAR(makeCaptionStyle(CaptionPreset::slam, c.W, c.H).size, c.slamSize, 1e-9)
            << label;
        const Rect& r = c.rect;
        expectRect(makeCaptionRect(c.W, c.H), r.origin.x, r.origin.y, r.size.width, r.size.height,
                   label);
        // With pill the frame is expected to be the plain band, unlike slam below.
        expectRect(makeCaptionFrame(CaptionPreset::pill, c.W, c.H, c.size), r.origin.x, r.origin.y,
                   r.size.width, r.size.height, label);
        if (c.slamRect.size.width > 0) {
            const Rect& s = c.slamRect;
            // Slam's frame is 2.4 times its text size and shares the band's middle. On 1080 x 1920
            // that is 2.4 * 201.6 = 483.84 around 1267.2 + 153.6 = 1420.8, so the top is 1178.88.
            // On 1920 x 1080 the same sum would end at 1110.24, below the canvas, so the top
            // becomes 1080 - 362.88 = 717.12.
            expectRect(makeCaptionFrame(CaptionPreset::slam, c.W, c.H, c.slamSize), s.origin.x,
                       s.origin.y, s.size.width, s.size.height, label + " slam");
        }
    }
    // A slam word taller than the canvas takes the whole height from the top.
    expectRect(fitSlamFrame({{10, 300}, {500, 100}}, 400, 600, 800), 10, 0, 500, 800, "huge");
}

TEST(CaptionLooks, EachLookHasItsStyleAndSpokenWordColour) {
    // Kept as fractions of 255 because the colours are compared with EXPECT_EQ; a rounded decimal
    // would not be the same number.
    const RGBA white{1, 1, 1, 1}, black{0, 0, 0, 1}, yellow{1, 214.0 / 255, 10.0 / 255, 1};
    struct Case {
        CaptionPreset look;
        const char* font;
        FontWeight weight;
        RGBA fill;
        bool uppercase;
        double letterSpacing, lineHeight;
        // Empty means no outline, as for box, pill and neon, and the expected strokeWidth is then
        // 0.
        std::optional<RGBA> stroke;
        double strokeWidth;
        // Only pill fills this in. The other looks still have to report padding 0.25 and radius
        // 0.2, so those two are compared even without a highlight.
        std::optional<RGBA> highlight;
        double padding, radius;
        // The spoken word's colour comes from makeCaptionActiveColor and not from the style. For
        // neon it is the fill colour with opacity raised from 0.34 to 1.
        RGBA active;
    };
    const Case cases[] = {
        {CaptionPreset::karaoke,
         "Avenir Next",
         FontWeight::heavy,
         white,
         true,
         0,
         1.1,
         black,
         0.08,
         {},
         0.25,
         0.2,
         yellow},
        {CaptionPreset::pop,
         "Avenir Next",
         FontWeight::heavy,
         white,
         true,
         0,
         1.1,
         black,
         0.08,
         {},
         0.25,
         0.2,
         yellow},
        {CaptionPreset::box,
         "Avenir Next",
         FontWeight::heavy,
         white,
         true,
         0,
         1.1,
         {},
         0,
         {},
         0.25,
         0.2,
         yellow},
        {CaptionPreset::clean,
         "Avenir Next",
         FontWeight::heavy,
         white,
         false,
         0,
         1.1,
         black,
         0.08,
         {},
         0.25,
         0.2,
         yellow},
        {CaptionPreset::bounce,
         "Avenir Next",
         FontWeight::heavy,
         white,
         true,
         0,
         1.1,
         black,
         0.08,
         {},
         0.25,
         0.2,
         yellow},
        {CaptionPreset::pill,
         "Avenir Next",
         FontWeight::bold,
         {156.0 / 255, 156.0 / 255, 163.0 / 255, 1},
         false,
         -0.01,
         1.1,
         {},
         0,
         RGBA{242.0 / 255, 241.0 / 255, 243.0 / 255, 1},
         0.62,
         0.32,
         {23.0 / 255, 24.0 / 255, 26.0 / 255, 1}},
        {CaptionPreset::neon,
         "Avenir Next",
         FontWeight::heavy,
         {25.0 / 255, 240.0 / 255, 1, 0.34},
         true,
         0.02,
         1.1,
         {},
         0,
         {},
         0.25,
         0.2,
         {25.0 / 255, 240.0 / 255, 1, 1}},
        {CaptionPreset::gradient,
         "Avenir Next",
         FontWeight::heavy,
         white,
         false,
         0,
         1.1,
         black,
         0.05,
         {},
         0.25,
         0.2,
         {1, 32.0 / 255, 99.0 / 255, 1}},
        {CaptionPreset::slam,
         "Avenir Next Condensed",
         FontWeight::heavy,
         white,
         true,
         0,
         1.0,
         black,
         0.05,
         {},
         0.25,
         0.2,
         yellow},
    };
    for (const Case& c : cases) {
        // The text size depends on the canvas and is left to the sizes test; the values compared
        // below are the look's own.
        const TextStyle s = makeCaptionStyle(c.look, 1080, 1920);
        const std::string label(getTitle(c.look));
        EXPECT_EQ(s.fontName, c.font) << label;
        EXPECT_EQ(s.weight, c.weight) << label;
        EXPECT_FALSE(s.italic) << label;
        EXPECT_EQ(s.fill, Fill::color(c.fill)) << label;
        EXPECT_EQ(s.alignment, TextAlign::center) << label;
        EXPECT_EQ(s.uppercase, c.uppercase) << label;
        EXPECT_FALSE(s.underline) << label;
        EXPECT_EQ(s.letterSpacing, c.letterSpacing) << label;
        EXPECT_EQ(s.lineHeight, c.lineHeight) << label;
        EXPECT_EQ(s.strokeColor, c.stroke) << label;
        EXPECT_EQ(s.strokeWidth, c.strokeWidth) << label;
        EXPECT_EQ(s.highlight, c.highlight) << label;
        EXPECT_EQ(s.highlightPadding, c.padding) << label;
        EXPECT_EQ(s.highlightRadius, c.radius) << label;
        EXPECT_EQ(makeCaptionActiveColor(c.look), c.active) << label;
    }
}

TEST(CaptionLooks, ColourConversionsAndTheGradientOfGreysAndWrappedHues) {
    // Hues wrap both ways; a round trip keeps the colour.
    const RGBA orange{1, 0.5, 0, 1};
    // Hue is a fraction of a full turn. Orange has green halfway between the lowest and highest
    // channel, which is half of a 60° sector, so 30 / 360.
    const HSB hsb = toHSB(orange);
    EXPECT_NEAR(hsb.hue, 30.0 / 360, 1e-12);
    EXPECT_EQ(hsb.saturation, 1);
    EXPECT_EQ(hsb.brightness, 1);
    // Whole turns must not matter: a shift of -1 asks for hue -330° and still gives orange.
    for (double shift : {0.0, 1.0, -1.0, 2.0}) {
        const RGBA back = fromHSB(hsb.hue + shift, 1, 1, 0.25);
        EXPECT_NEAR(back.r, 1, 1e-12) << shift;
        EXPECT_NEAR(back.g, 0.5, 1e-12) << shift;
        EXPECT_NEAR(back.b, 0, 1e-12) << shift;
        EXPECT_EQ(back.a, 0.25);
    }
    // Magenta-red (hue 340°) turned by +52° wraps past red to 32°.
    const RGBA rose = fromHSB(340.0 / 360, 1, 1, 1);
    EXPECT_NEAR(toHSB(rose).hue, 340.0 / 360, 1e-12);
    const Fill roseFill = makeCaptionGradientFill(rose);
    // 340 + 52 = 392, and 392 - 360 = 32.
    EXPECT_NEAR(toHSB(std::get<Fill::Linear>(roseFill.value).stops[0].color).hue, 32.0 / 360, 1e-9);

    // A spread of at most 0.0001 is grey: hue 0 and saturation 0.
    const RGBA grey{0.4, 0.40005, 0.4, 0.8};
    // The spread here is 0.00005, under the limit, and the brightness is the largest channel,
    // 0.40005.
    EXPECT_EQ(toHSB(grey), (HSB{0, 0, 0.40005}));
    const Fill greyFill = makeCaptionGradientFill(grey);
    const auto& stops = std::get<Fill::Linear>(greyFill.value).stops;
    // The first stop is rebuilt from hue, saturation and brightness, so its channels become equal,
    // while the middle stop keeps the input colour with its slight green.
    EXPECT_EQ(stops[0].color, (RGBA{0.40005, 0.40005, 0.40005, 0.8}));
    EXPECT_EQ(stops[1].color, grey);
    // About 0.47005. The limit of 1 matters for the 0.99 grey below, where 1.05 * 0.99 + 0.05 =
    // 1.0895.
    const double lighter = std::min(1.05 * 0.40005 + 0.05, 1.0);
    EXPECT_EQ(stops[2].color, (RGBA{lighter, lighter, lighter, 0.8}));
    EXPECT_EQ(
        std::get<Fill::Linear>(makeCaptionGradientFill({0.99, 0.99, 0.99, 1}).value).stops[2].color,
        (RGBA{1, 1, 1, 1}));
}

// Builds a caption clip as the look's own makers describe it. The style is made before the frame
// because slam's frame depends on the text size. Words last 0.4 s and start every 0.5 s.
Clip captionClip(CaptionPreset look, int words, double W, double H) {
    CaptionContent content;
    content.preset = look;
    content.style = makeCaptionStyle(look, W, H);
    content.activeColor = makeCaptionActiveColor(look);
    // 99 is far above the word counts used here, so a test can tell a kept value from one worked
    // out anew.
    content.wordsPerLine = look == CaptionPreset::slam ? 1 : 99;
    // The true is wrapped in an optional because nullopt and a plain bool have no common type in a
    // conditional expression.
    content.showsWhole = look == CaptionPreset::slam ? std::nullopt : std::optional<bool>(true);
    for (int i = 0; i < words; ++i)
        content.words.push_back({"w" + std::to_string(i), i * 0.5, i * 0.5 + 0.4, {}});
    Clip clip;
    clip.layer.content = LayerContent::caption(content);
    clip.layer.frame = makeCaptionFrame(look, W, H, content.style.size);
    return clip;
}

// The pointer is used unchecked, so pass only clips that hold a caption. The reference points into
// the clip and must not outlive it.
const CaptionContent& captionOf(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Caption>();
}

// applyCaptionLook edits the clip in place, so each step works on a copy and compares it with the
// source. The pill clip made here is also the input of the slam step, which is why its leading
// alignment turns up there.
TEST(CaptionLooks, ChangingTheLookOfACaption) {
    const double W = 1080, H = 1920;
    // The same look changes nothing, not even an edited style; a clip without captions stays.
    Clip edited = captionClip(CaptionPreset::pill, 3, W, H);
    // 12 differs from the look's standard 76.8, so restyling the clip would show.
    edited.layer.content.getMutable<LayerContent::Caption>()->style.size = 12;
    Clip same = edited;
    applyCaptionLook(CaptionPreset::pill, same, W, H);
    EXPECT_EQ(same, edited);
    Clip plain;
    plain.layer.content = LayerContent::text({"Hi", {}});
    Clip unchanged = plain;
    applyCaptionLook(CaptionPreset::slam, unchanged, W, H);
    EXPECT_EQ(unchanged, plain);

    // karaoke → clean changes only the look: the text stays upper case.
    Clip karaoke = captionClip(CaptionPreset::karaoke, 3, W, H);
    Clip clean = karaoke;
    applyCaptionLook(CaptionPreset::clean, clean, W, H);
    Clip expected = karaoke;
    expected.layer.content.getMutable<LayerContent::Caption>()->preset = CaptionPreset::clean;
    EXPECT_EQ(clean, expected);
    // The clean look's own style has uppercase off, so true proves that the old style was kept.
    EXPECT_TRUE(captionOf(clean).style.uppercase);

    // karaoke → pill: pill's style with the old size and alignment.
    Clip sized = karaoke;
    // Neither 90 nor the leading alignment is what pill would choose (76.8, centred), so both must
    // come from the old style.
    sized.layer.content.getMutable<LayerContent::Caption>()->style.size = 90;
    sized.layer.content.getMutable<LayerContent::Caption>()->style.alignment = TextAlign::leading;
    Clip pill = sized;
    applyCaptionLook(CaptionPreset::pill, pill, W, H);
    TextStyle pillStyle = makeCaptionStyle(CaptionPreset::pill, W, H);
    pillStyle.size = 90;
    pillStyle.alignment = TextAlign::leading;
    EXPECT_EQ(captionOf(pill).style, pillStyle);
    EXPECT_EQ(captionOf(pill).activeColor, makeCaptionActiveColor(CaptionPreset::pill));
    EXPECT_EQ(captionOf(pill).wordsPerLine, 99);
    EXPECT_EQ(pill.layer.frame, sized.layer.frame);

    // pill → slam: slam's own size, one word a line, not shown whole, a frame grown round it.
    Clip slam = pill;
    applyCaptionLook(CaptionPreset::slam, slam, W, H);
    // 0.105 * 1920 = 201.6: the edited size of 90 is dropped, while the alignment is kept.
    EXPECT_NEAR(captionOf(slam).style.size, 201.6, 1e-9);
    EXPECT_EQ(captionOf(slam).style.alignment, TextAlign::leading);
    EXPECT_EQ(captionOf(slam).wordsPerLine, 1);
    EXPECT_EQ(captionOf(slam).showsWhole, std::nullopt);
    expectRect(slam.layer.frame, 129.6, 1178.88, 820.8, 483.84, "pill to slam");

    // slam → karaoke: the standard band height about the same middle, at least 5 words a line.
    for (int words : {3, 8}) {
        Clip back = captionClip(CaptionPreset::slam, words, W, H);
        applyCaptionLook(CaptionPreset::karaoke, back, W, H);
        // 3 words give the minimum of 5, and 8 words give 8.
        EXPECT_EQ(captionOf(back).wordsPerLine, words > 5 ? words : 5) << words;
        EXPECT_EQ(captionOf(back).showsWhole, std::nullopt) << words;
        EXPECT_NEAR(captionOf(back).style.size, 76.8, 1e-9) << words;
        EXPECT_EQ(captionOf(back).activeColor, makeCaptionActiveColor(CaptionPreset::karaoke));
        // Slam's middle is 1178.88 + 241.92 = 1420.8; taking off half the band, 153.6, gives the
        // top 1267.2.
        expectRect(back.layer.frame, 129.6, 1267.2, 820.8, 307.2, "slam to karaoke");
    }
    // Near the bottom edge the restored band stays inside the canvas.
    Clip low = captionClip(CaptionPreset::slam, 2, W, H);
    low.layer.frame = {{0, 1800}, {500, 120}};
    applyCaptionLook(CaptionPreset::box, low, W, H);
    // The old middle is 1860, so a band of 307.2 would end at 2013.6. It is moved up to end at
    // 1920, with x and width unchanged.
    expectRect(low.layer.frame, 0, H - 307.2, 500, 307.2, "low");
}

}  // namespace
}  // namespace pelmora
