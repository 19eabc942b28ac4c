// A card's text clips, laid out with the real substituted faces: the pieces and their case,
// the key's accent and size, the stroke and effects, the stack centred at 44 % of the height,
// the delays and entrance lengths at their bounds, and a long word shrunk to fit.

#include <gtest/gtest.h>

#include <QFontInfo>

#include <string>
#include <variant>
#include <vector>

#include "autoedit/ScriptVideo.h"
#include "render/TextLayout.h"

namespace pelmora::testing {
namespace {

using namespace ScriptVideo;

// Sizes and gaps are fractions of the height: 0.07 of 1920 gives a base text size of 134.4, and
// 0.44 puts the middle of the stack at 844.8.
constexpr double canvasW = 1080;
constexpr double canvasH = 1920;
const RGBA white{1, 1, 1, 1};

// The window runs from 2 s to 4 s. Starting away from zero shows that delays are added to the
// window's start. The number flag is left for the caller to set.
TextClipRequest makeRequest(std::string text, std::optional<int> key, Style style) {
    TextClipRequest request;
    request.text = std::move(text);
    request.key = key;
    request.style = style;
    request.preset = MotionPreset::kinetic;
    request.textColor = white;
    request.width = canvasW;
    request.height = canvasH;
    request.windowStart = 2;
    request.windowLength = 2;
    return request;
}

// The clip must hold text, since the pointer is dereferenced unchecked. The reference points into
// the clip, which therefore has to outlive it.
const TextContent& textOf(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Text>();
}

// std::get throws if the fill is anything but a plain colour, which makes the calling test fail.
RGBA fillOf(const Clip& clip) {
    return std::get<Fill::Color>(textOf(clip).style.fill.value).color;
}

TEST(ScriptTextClips, KeyWordLitInTheAccent) {
    TextClipRequest request = makeRequest("We made 3 million", 2, Style::hype);
    request.number = true;
    const std::vector<Clip> clips = makeTextClips(request);
    ASSERT_EQ(clips.size(), 3u);
    // Key 2 counts words from 0 and cuts the text into what precedes it, the key itself and what
    // follows. Hype sets the pieces in capitals.
    const std::vector<std::string> names{"WE MADE", "3", "MILLION"};
    for (std::size_t i = 0; i < clips.size(); ++i) EXPECT_EQ(clips[i].layer.name, names[i]);

    const double base = canvasH * 0.07;
    // The ordinary pieces get 134.4 and the key 1.7 times that, 228.48. The key's stroke is
    // slightly thinner, 0.09 against 0.1.
    EXPECT_DOUBLE_EQ(textOf(clips[0]).style.size, base);
    EXPECT_DOUBLE_EQ(textOf(clips[1]).style.size, base * 1.7);
    EXPECT_EQ(fillOf(clips[0]), white);
    EXPECT_EQ(fillOf(clips[1]), makeAccentColor(Style::hype));
    EXPECT_DOUBLE_EQ(textOf(clips[1]).style.strokeWidth, 0.09);
    EXPECT_DOUBLE_EQ(textOf(clips[2]).style.strokeWidth, 0.1);
    EXPECT_DOUBLE_EQ(clips[0].layer.effects.shadow->offsetY, canvasH * 0.007);

    // Entrances: the preset, a count for the figure, the preset again.
    EXPECT_EQ(clips[0].motionIn, MotionPreset::kinetic);
    EXPECT_EQ(clips[1].motionIn, MotionPreset::count);
    EXPECT_EQ(clips[2].motionIn, MotionPreset::kinetic);
    for (const Clip& clip : clips) EXPECT_EQ(clip.motionOut, MotionPreset::zoomIn);
    // Ordinary pieces are delayed by 0.04 s times their index, so the third starts at 2.08. The
    // key has its own delay of 0.12 s and comes in last, after the piece below it. The third
    // clip's length is shortened by its delay, 2.08 + 1.92 = 4, so it still ends with the window.
    EXPECT_DOUBLE_EQ(clips[0].start, 2);
    EXPECT_DOUBLE_EQ(clips[1].start, 2.12);
    EXPECT_DOUBLE_EQ(clips[2].start, 2.08);
    EXPECT_DOUBLE_EQ(clips[2].duration, 2 - 0.08);

    // The faces the system substitutes for the named ones.
    EXPECT_EQ(QFontInfo(resolveFont(textOf(clips[0]).style, 1).font).family().toStdString(),
              "Inter");

    // Centred across, stacked down with a small gap, the block centred at 44 %.
    const double gap = canvasH * 0.004;
    // Widths differ between pieces, so x is worked out from each frame's own width. The gap is
    // 7.68; positions are sums of several values, hence the small tolerance.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Rect& frame = clips[i].layer.frame;
        EXPECT_DOUBLE_EQ(frame.origin.x, (canvasW - frame.size.width) / 2);
        if (i > 0) {
            const Rect& above = clips[i - 1].layer.frame;
            EXPECT_NEAR(frame.origin.y, above.origin.y + above.size.height + gap, 1e-9);
        }
    }
    // The middle is taken between the top of the first frame and the bottom of the last, so it
    // covers the whole block, gaps included, whatever heights the fonts give.
    const Rect& last = clips.back().layer.frame;
    EXPECT_NEAR((clips[0].layer.frame.origin.y + last.origin.y + last.size.height) / 2,
                canvasH * 0.44, 1e-9);
    // The box fits the key word set at its size.
    EXPECT_DOUBLE_EQ(clips[1].layer.frame.size.width,
                     std::min(measureWidth(textOf(clips[1])) + 4, canvasW * 0.86));
}

TEST(ScriptTextClips, PiecesAndCaseByStyle) {
    struct Case {
        std::string text;
        std::optional<int> key;
        Style style;
        std::vector<std::string> names;
    };
    // A key at either end leaves no empty piece beside it: "Money talks" gives two clips, not
    // three. A key beyond the last word, such as 9, acts like no key and leaves the text in one
    // piece.
    const Case cases[] = {
        {"Money talks", 0, Style::clean, {"MONEY", "TALKS"}},
        {"big money deal", 1, Style::comic, {"BIG", "MONEY", "DEAL"}},
        {"Quiet Luxury", 1, Style::luxury, {"Quiet", "Luxury"}},
        {"no key here", std::nullopt, Style::hype, {"NO KEY HERE"}},
        {"key past the end", 9, Style::hype, {"KEY PAST THE END"}},
        {"école", 0, Style::hype, {"\xC3\x89""COLE"}},  // upper-cased beyond ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Clip> clips = makeTextClips(makeRequest(c.text, c.key, c.style));
        std::vector<std::string> names;
        for (const Clip& clip : clips) names.push_back(clip.layer.name);
        EXPECT_EQ(names, c.names);
    }
    // A key on the first of two words: the second piece is index 1, 0.04 s late.
    const std::vector<Clip> two = makeTextClips(makeRequest("Money talks", 0, Style::clean));
    EXPECT_DOUBLE_EQ(two[1].start, 2.04);
    // The request asks for kinetic, yet the clean style's key enters with rise and its exit is a
    // fade, where hype leaves with zoomIn. The clean style has no stroke.
    EXPECT_EQ(two[0].motionIn, MotionPreset::rise);
    EXPECT_EQ(two[1].motionOut, MotionPreset::fade);
    EXPECT_FALSE(textOf(two[0]).style.strokeColor.has_value());
}

TEST(ScriptTextClips, LuxuryKeepsCaseAndGlowsOnlyOnTheKey) {
    const std::vector<Clip> one = makeTextClips(makeRequest("Gold", 0, Style::luxury));
    ASSERT_EQ(one.size(), 1u);
    const TextStyle& style = textOf(one[0]).style;
    EXPECT_EQ(one[0].layer.name, "Gold");
    EXPECT_EQ(fillOf(one[0]), makeAccentColor(Style::luxury));
    EXPECT_DOUBLE_EQ(style.size, canvasH * 0.07 * 1.7);
    EXPECT_EQ(style.weight, FontWeight::regular);
    EXPECT_DOUBLE_EQ(style.letterSpacing, 0.12);
    // One word is emphasised but no key piece: no glow, the preset's entrance.
    EXPECT_FALSE(one[0].layer.effects.glow.has_value());
    EXPECT_EQ(one[0].motionIn, MotionPreset::kinetic);
    // Searching backwards from position 0 can match at the beginning alone, so this is a prefix
    // test. It accepts a longer family name that begins with Noto Serif.
    EXPECT_EQ(QFontInfo(resolveFont(style, 1).font).family().toStdString().rfind("Noto Serif", 0),
              0u);

    const std::vector<Clip> keyed = makeTextClips(makeRequest("Quiet Luxury", 1, Style::luxury));
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_FALSE(keyed[0].layer.effects.glow.has_value());
    // This has to be an ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(keyed[1].layer.effects.glow.has_value());
    // The radius is measured against the size the clip ended up with, so the glow stays in
    // proportion even if the word was shrunk to fit.
    EXPECT_DOUBLE_EQ(keyed[1].layer.effects.glow->radius, 0.2 * textOf(keyed[1]).style.size);
    EXPECT_EQ(keyed[1].motionIn, MotionPreset::blurIn);
}

TEST(ScriptTextClips, DelaysAndEntrancesAtTheirBounds) {
    struct Case {
        double window;
        double keyDelay;
        double entrance;
        double keyDuration;
    };
    // The key's delay is a tenth of the window, held at 0.12 s: 1 s gives 0.1, while 3 s would
    // give 0.3 and is cut. The duration is what remains, 1 - 0.1 = 0.9 and 3 - 0.12 = 2.88. For
    // 0.2 s the remainder of 0.18 is raised to 0.3, so that clip runs past the end of its window.
    const Case cases[] = {
        {1, 0.1, 0.4, 0.9},
        {3, 0.12, 0.55, 2.88},
        {0.2, 0.02, 0.25, 0.3},  // a short window still gives clips of 0.3 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TextClipRequest request = makeRequest("big win", 1, Style::hype);
        request.windowLength = c.window;
        const std::vector<Clip> clips = makeTextClips(request);
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_NEAR(clips[1].start - request.windowStart, c.keyDelay, 1e-12);
        EXPECT_NEAR(clips[1].duration, c.keyDuration, 1e-12);
        // Both pieces share one entrance length, set by the window and not by their own delays.
        // The exit stays at 0.18 s for the three windows.
        for (const Clip& clip : clips) {
            EXPECT_NEAR(*clip.motionInDuration, c.entrance, 1e-12);
            EXPECT_DOUBLE_EQ(*clip.motionOutDuration, 0.18);
        }
    }
}

TEST(ScriptTextClips, LongWordShrinksToTheWidthShortOnesNeverGrow) {
    const double narrow = 300;
    // The width limit here is 300 * 0.86 = 258, far less than this word needs at the base size of
    // 134.4.
    TextContent content = makeTextContent("INCOMPREHENSIBILITIES", false, 1, false, Style::hype,
                                          canvasH * 0.07, white, narrow * 0.86);
    EXPECT_LT(content.style.size, canvasH * 0.07);
    const double fitted = measureWidth(content);
    EXPECT_LE(fitted, narrow * 0.86);
    // The lower bound, about 240 of the 258 allowed, catches shrinking that goes much further than
    // needed.
    EXPECT_GE(fitted, narrow * 0.86 * 0.93);

    const TextContent shortWord = makeTextContent("GO", false, 1, false, Style::hype,
                                                  canvasH * 0.07, white, canvasW * 0.86);
    // Two letters leave most of the 928.8 allowed unused, and the size must still be exactly the
    // base.
    EXPECT_DOUBLE_EQ(shortWord.style.size, canvasH * 0.07);
}

}  // namespace
}  // namespace pelmora::testing
