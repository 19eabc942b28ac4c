#include "render/CaptionRenderer.h"

#include <gtest/gtest.h>

#include "model/CaptionGradient.h"
#include "render/BitmapRender.h"

namespace pelmora {
namespace {

CaptionWord word(std::string text, double start, double end, bool key = false) {
    CaptionWord w{std::move(text), start, end, std::nullopt};
    if (key) w.key = true;
    return w;
}

CaptionContent caption(std::vector<CaptionWord> words, std::int64_t perLine = 3,
                       CaptionPreset preset = CaptionPreset::karaoke) {
    CaptionContent c;
    c.words = std::move(words);
    c.wordsPerLine = perLine;
    c.preset = preset;
    c.style.size = 40;
    c.style.fontName = "Helvetica Neue";
    return c;
}

std::vector<std::size_t> pageSizes(const CaptionContent& c) {
    std::vector<std::size_t> sizes;
    for (const auto& page : CaptionRenderer::makePages(c)) sizes.push_back(page.size());
    return sizes;
}

using Sizes = std::vector<std::size_t>;

TEST(CaptionRenderer, Pages) {
    EXPECT_EQ(pageSizes(caption({word("One.", 0, 0.3), word("two", 0.35, 0.6)})), Sizes({1, 1}));
    EXPECT_EQ(pageSizes(caption({word("One", 0, 0.3), word("two", 0.35, 0.6)})), Sizes({2}));
    EXPECT_EQ(pageSizes(caption({word("Why?", 0, 0.3), word("Go!", 0.35, 0.6), word("x", 0.7, 1)})),
              Sizes({1, 1, 1}));
    // A pause of 0.61 s starts a page; exactly 0.6 s does not.
    EXPECT_EQ(pageSizes(caption({word("a", 0, 1), word("b", 1.61, 2)})), Sizes({1, 1}));
    EXPECT_EQ(pageSizes(caption({word("a", 0, 1), word("b", 1.6, 2)})), Sizes({2}));
    // wordsPerLine 0: a word a page; full pages close at wordsPerLine.
    const std::vector<CaptionWord> five{word("a", 0, 0.1), word("b", 0.1, 0.2), word("c", 0.2, 0.3),
                                        word("d", 0.3, 0.4), word("e", 0.4, 0.5)};
    EXPECT_EQ(pageSizes(caption(five, 0)), Sizes({1, 1, 1, 1, 1}));
    EXPECT_EQ(pageSizes(caption(five, 2)), Sizes({2, 2, 1}));
    CaptionContent whole = caption(five, 1);
    whole.showsWhole = true;
    EXPECT_EQ(pageSizes(whole), Sizes({5}));
    whole.words.clear();
    EXPECT_TRUE(CaptionRenderer::makePages(whole).empty());
    EXPECT_TRUE(CaptionRenderer::makePages(caption({})).empty());
}

TEST(CaptionRenderer, ShownIntervals) {
    // Pages of one word each: a page ending at 2.0 shows until the next start when it comes
    // within 0.8 s, else until end + 0.8; the last until its end + 0.5.
    const CaptionContent near = caption({word("a", 1.0, 2.0), word("b", 2.5, 3.0)}, 0);
    EXPECT_DOUBLE_EQ(CaptionRenderer::findShown(near, 1.5)->until, 2.5);
    EXPECT_DOUBLE_EQ(CaptionRenderer::findShown(near, 1.5)->from, 0.95);
    EXPECT_EQ(CaptionRenderer::findShown(near, 2.49)->index, 0);
    EXPECT_EQ(CaptionRenderer::findShown(near, 2.5)->index, 1);
    EXPECT_DOUBLE_EQ(CaptionRenderer::findShown(near, 2.6)->until, 3.5);
    EXPECT_FALSE(CaptionRenderer::findShown(near, 3.5));
    const CaptionContent far = caption({word("a", 1.0, 2.0), word("b", 3.5, 4.0)}, 0);
    EXPECT_DOUBLE_EQ(CaptionRenderer::findShown(far, 1.5)->until, 2.8);
    EXPECT_FALSE(CaptionRenderer::findShown(far, 3.0));

    // The spoken word: the last whose start - 0.02 has come.
    const CaptionContent three =
        caption({word("a", 1.0, 1.2), word("b", 1.3, 1.5), word("c", 1.6, 2)});
    EXPECT_FALSE(CaptionRenderer::findShown(three, 0.94));
    const auto early = CaptionRenderer::findShown(three, 0.97);
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->active);
    EXPECT_EQ(CaptionRenderer::findShown(three, 0.98)->active, 0);
    EXPECT_EQ(CaptionRenderer::findShown(three, 1.285)->active, 1);
    EXPECT_EQ(CaptionRenderer::findShown(three, 2.4)->active, 2);
    // A still render at 0 shows nothing when the first word starts after 0.05.
    EXPECT_FALSE(CaptionRenderer::findShown(three, 0));
}

TEST(CaptionRenderer, SpansByPreset) {
    CaptionContent c = caption({word("one", 0, 0.2), word("two", 0.3, 0.5, true),
                                word("three", 0.6, 1), word("four", 1.1, 1.2)},
                               4);
    c.activeColor = RGBA{1, 0, 0, 1};
    c.style.fill = Fill::color(RGBA{0, 1, 0, 1});
    const CaptionRenderer::PageText text = CaptionRenderer::makePageText(c, c.words);
    EXPECT_EQ(text.text, "one two three four");
    const std::vector<TextRange> ranges{{0, 3}, {4, 3}, {8, 5}, {14, 4}};
    EXPECT_EQ(text.ranges, ranges);

    const auto spansAt = [&](CaptionPreset preset, std::optional<int> active) {
        c.preset = preset;
        CaptionRenderer::Shown shown{c.words, active, 0, -0.05, 1.7};
        return CaptionRenderer::makeSpans(c, shown, ranges);
    };
    const auto colored = [&](int i) {
        return ActiveWord{ranges[std::size_t(i)], c.activeColor, {}, {}};
    };
    const std::vector<ActiveWord> keyOnly{colored(1)};

    for (const CaptionPreset preset :
         {CaptionPreset::karaoke, CaptionPreset::pop, CaptionPreset::bounce}) {
        const auto spans = spansAt(preset, 2);
        EXPECT_EQ(spans.words, keyOnly);
        EXPECT_EQ(spans.activeWord, colored(2));
        EXPECT_FALSE(spans.joinedHighlight);
    }
    // box: the spoken word boxed; a key word in the box keeps the text colour.
    EXPECT_EQ(spansAt(CaptionPreset::box, 2).activeWord,
              (ActiveWord{ranges[2], std::nullopt, c.activeColor, std::nullopt}));
    EXPECT_EQ(spansAt(CaptionPreset::box, 1).activeWord,
              (ActiveWord{ranges[1], RGBA{0, 1, 0, 1}, c.activeColor, std::nullopt}));
    // pill: every word up to the spoken one and the key words, one joined box.
    const auto pill = spansAt(CaptionPreset::pill, 0);
    EXPECT_EQ(pill.words, (std::vector<ActiveWord>{colored(0), colored(1)}));
    EXPECT_TRUE(pill.joinedHighlight);
    EXPECT_FALSE(pill.activeWord);
    EXPECT_EQ(spansAt(CaptionPreset::pill, 2).words,
              (std::vector<ActiveWord>{colored(0), colored(1), colored(2)}));
    // neon and gradient: the lit words, sorted.
    EXPECT_EQ(spansAt(CaptionPreset::neon, 3).words,
              (std::vector<ActiveWord>{colored(1), colored(3)}));
    EXPECT_EQ(spansAt(CaptionPreset::neon, 0).words,
              (std::vector<ActiveWord>{colored(0), colored(1)}));
    const auto gradient = spansAt(CaptionPreset::gradient, 3);
    ASSERT_EQ(gradient.words.size(), 2u);
    EXPECT_EQ(gradient.words[1], (ActiveWord{ranges[3], std::nullopt, std::nullopt,
                                             makeCaptionGradientFill(c.activeColor)}));
    // clean and slam: the key words alone.
    for (const CaptionPreset preset : {CaptionPreset::clean, CaptionPreset::slam}) {
        EXPECT_EQ(spansAt(preset, 2).words, keyOnly);
        EXPECT_FALSE(spansAt(preset, 2).activeWord);
    }
    // Upper-cased words count their own UTF-16 lengths.
    c.style.uppercase = true;
    const CaptionRenderer::PageText upper =
        CaptionRenderer::makePageText(c, {word("straße", 0, 1), word("ok", 1, 2)});
    EXPECT_EQ(upper.text, "STRASSE OK");
    EXPECT_EQ(upper.ranges[1], (TextRange{8, 2}));
}

// The rendered caption as a bitmap of the layer, top row first.
QImage pixels(const Image& image, double w, double h) {
    const std::optional<QImage> bitmap = renderCGImage(image, ImageRect::make(0, 0, w, h));
    EXPECT_TRUE(bitmap);
    return bitmap ? *bitmap : QImage();
}

QRect inkBounds(const QImage& image, int threshold = 10) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > threshold) r |= QRect(x, y, 1, 1);
    return r;
}

TEST(CaptionRenderer, ClearWithoutAPageAndOnBadInput) {
    const CaptionContent c = caption({word("hello", 1, 2)});
    const Image none = CaptionRenderer::render(c, std::nullopt, 200, 100, 1, 0, 0);
    EXPECT_EQ(none.extent().width, 200);
    EXPECT_EQ(none.extent().height, 100);
    EXPECT_TRUE(inkBounds(pixels(none, 200, 100)).isEmpty());
    EXPECT_TRUE(CaptionRenderer::render(c, std::nullopt, NAN, 100, 1, 1.5, 0).isEmpty());
    EXPECT_TRUE(CaptionRenderer::render(c, std::nullopt, 200, 100, INFINITY, 1.5, 0).isEmpty());
    EXPECT_TRUE(CaptionRenderer::render(c, std::nullopt, 200, 100, 1, NAN, 0).isEmpty());
    // Shown: the page stands at the layer's bottom.
    const QImage shown =
        pixels(CaptionRenderer::render(c, std::nullopt, 200, 100, 1, 1.5, 0), 200, 100);
    const QRect ink = inkBounds(shown);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.top(), 40);
}

TEST(CaptionRenderer, SlamZoomsInThenFadesAndShrinks) {
    // Page index 2 (0 per page): zooms from 40 % at its start to full size at 0.24 s.
    CaptionContent c = caption(
        {word("aa", 0, 0.5), word("bb", 0.6, 1.0), word("WIDE", 1.2, 2.0), word("dd", 2.2, 3.0)}, 0,
        CaptionPreset::slam);
    const double W = 400, H = 200;
    const auto widthAt = [&](double t) {
        return inkBounds(pixels(CaptionRenderer::render(c, std::nullopt, W, H, 1, t, 0), W, H), 0)
            .width();
    };
    const int full = widthAt(1.2 + 0.3);
    ASSERT_GT(full, 30);
    EXPECT_NEAR(widthAt(1.2), 0.4 * full, 3);
    EXPECT_EQ(widthAt(1.2 + 0.24), full);
    // Page 2 shows from 1.15 to 2.2 (more than 0.4 s): over the last 0.1 s it fades and shrinks.
    const Image late = CaptionRenderer::render(c, std::nullopt, W, H, 1, 2.15, 0);
    const QImage latePixels = pixels(late, W, H);
    EXPECT_NEAR(inkBounds(latePixels, 0).width(), 0.97 * full, 2);
    const QImage settled = pixels(CaptionRenderer::render(c, std::nullopt, W, H, 1, 1.6, 0), W, H);
    int peakLate = 0, peakSettled = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            peakLate = std::max(peakLate, qAlpha(latePixels.pixel(x, y)));
            peakSettled = std::max(peakSettled, qAlpha(settled.pixel(x, y)));
        }
    EXPECT_EQ(peakSettled, 255);
    EXPECT_NEAR(peakLate, 128, 3);
    // Centred in the layer's height.
    const QRect ink = inkBounds(settled);
    EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, H / 2, 15);
}

TEST(CaptionRenderer, NeonGlowsOnlyWithLitWords) {
    const double W = 400, H = 300;
    CaptionContent c =
        caption({word("plain", 1.0, 1.5), word("words", 1.6, 2.0)}, 3, CaptionPreset::neon);
    // Before the first word is spoken there is no lit word: no glow, no lift.
    const QImage dark = pixels(CaptionRenderer::render(c, std::nullopt, W, H, 1, 0.97, 0), W, H);
    const QRect darkInk = inkBounds(dark, 0);
    ASSERT_FALSE(darkInk.isEmpty());
    // Spoken: the glow spreads beyond the text and the page is lifted.
    const QImage lit = pixels(CaptionRenderer::render(c, std::nullopt, W, H, 1, 1.8, 0), W, H);
    const QRect litInk = inkBounds(lit, 0);
    EXPECT_LT(litInk.top(), darkInk.top() - 20);
    // Without glow nothing lies outside the text's own rows.
    EXPECT_GT(darkInk.top(), H / 2);
}

TEST(CaptionRenderer, StillBitmapsAreCachedPosedOnesNever) {
    CaptionContent c = caption({word("cache", 0.0, 1.0), word("me", 1.0, 2.0)});
    c.style.size = 37;  // a key of its own
    CaptionRenderer::cache().removeAll();
    (void)CaptionRenderer::render(c, std::nullopt, 300, 120, 1, 0.5, 0);
    EXPECT_EQ(CaptionRenderer::cache().count(), 1u);
    (void)CaptionRenderer::render(c, std::nullopt, 300, 120, 1, 0.6, 0);
    EXPECT_EQ(CaptionRenderer::cache().count(), 1u);

    GlyphPose down;
    down.offset.dy = -0.3;
    const std::vector<GlyphPoseFunction> still{[](const GlyphSlot&) { return GlyphPose{}; }};
    const std::vector<GlyphPoseFunction> moved{[down](const GlyphSlot&) { return down; }};
    const QImage a = pixels(CaptionRenderer::render(c, still, 300, 120, 1, 0.5, 0), 300, 120);
    const QImage b = pixels(CaptionRenderer::render(c, moved, 300, 120, 1, 0.5, 0), 300, 120);
    EXPECT_NE(a, b);
    EXPECT_EQ(CaptionRenderer::cache().count(), 1u);
}

TEST(CaptionRenderer, PopAndBounceScale) {
    const double W = 400, H = 120;
    CaptionContent c = caption({word("POP", 1.0, 2.0)}, 3, CaptionPreset::pop);
    const auto widthAt = [&](double t) {
        return inkBounds(pixels(CaptionRenderer::render(c, std::nullopt, W, H, 1, t, 0), W, H), 0)
            .width();
    };
    const int full = widthAt(1.5);
    EXPECT_NEAR(widthAt(0.97), 0.85 * full, 2);
    c.preset = CaptionPreset::bounce;
    const int rest = widthAt(1.5);
    EXPECT_NEAR(widthAt(1.09), 1.12 * rest, 3);
}

}  // namespace
}  // namespace pelmora
