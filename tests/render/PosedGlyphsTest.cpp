/*
 * Checks text drawn glyph by glyph, where a function maps each glyph's slot to a pose, with one
 * function per instant of the shutter. Small helpers build a white style and a fixed pose, render
 * through TextRasterizer::render and sum the alpha of the result, so that tests can compare
 * amounts of ink instead of stored pictures. Other tests call the stages behind the drawing
 * directly: glyphs are placed, a table of poses by instant and glyph is turned into samples, and
 * the samples are painted. Pose offsets and blur are in units of the text size, so 0.5 at size 40
 * means 20 points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <QPainter>
#include <opencv2/core/utility.hpp>

#include "render/FillPainter.h"
#include "render/TextLayout.h"
#include "render/TextRasterizer.h"

namespace pelmora {
namespace {

// Opaque white, so a fully covered pixel has alpha 255 and any other colour in a bitmap must come
// from a pose, a highlight or a changed fill.
TextStyle plainStyle(double size) {
    TextStyle s;
    s.size = size;
    s.weight = FontWeight::regular;
    s.alignment = TextAlign::leading;
    s.lineHeight = 1;
    s.fill = Fill::color(RGBA{1, 1, 1, 1});
    return s;
}

// Each entry of poses is one instant. An empty vector still counts as posed drawing, unlike the
// std::nullopt that asks for plain drawing. One point is one pixel here, which lets the tests
// compare pixel rows with distances in points.
std::optional<QImage> drawPosed(const TextContent& content, std::vector<GlyphPoseFunction> poses,
                                double w = 300, double h = 150) {
    return TextRasterizer::render(content, std::nullopt, std::nullopt, {}, false, std::move(poses),
                                  w, h, 1, 0);
}

// The pose is captured by value, so a test may change its own pose afterwards and build a second
// function from it.
GlyphPoseFunction constant(GlyphPose pose) {
    return [pose](const GlyphSlot&) { return pose; };
}

// Sums alpha wherever it lies, so moving a glyph inside the bitmap leaves the total nearly
// unchanged, while clipping or hiding it lowers the total.
long inkOf(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST(PosedGlyphs, SlotsCountGlyphsWordsAndLines) {
    // Copying a std::function copies its lambda; the shared pointer makes all copies append to the
    // same list.
    auto seen = std::make_shared<std::vector<GlyphSlot>>();
    const GlyphPoseFunction record = [seen](const GlyphSlot& slot) {
        seen->push_back(slot);
        return GlyphPose{};
    };
    ASSERT_TRUE(drawPosed(TextContent{"one two\nthree", plainStyle(30)}, {record}));
    ASSERT_EQ(seen->size(), 11u);  // no slot for the space or the line break
    // The slots must arrive in reading order: 0 to 2 are "one", 3 to 5 "two" and 6 to 10 "three",
    // which starts the second line.
    for (std::size_t i = 0; i < seen->size(); ++i) {
        const GlyphSlot& s = (*seen)[i];
        EXPECT_EQ(s.index, int(i));
        EXPECT_EQ(s.count, 11);
        EXPECT_EQ(s.wordCount, 3);
        EXPECT_EQ(s.lineCount, 2);
        EXPECT_EQ(s.word, i < 3 ? 0 : i < 6 ? 1 : 2);
        EXPECT_EQ(s.line, i < 6 ? 0 : 1);
    }
    // Left of its word's centre, and the first line lies above the text's... own centre.
    EXPECT_LT((*seen)[0].fromWord.dx, 0);
    EXPECT_GT((*seen)[2].fromWord.dx, 0);

    // The recorder only appends, so the slots of the first text have to go before the second is
    // drawn.
    seen->clear();
    ASSERT_TRUE(drawPosed(TextContent{"a bc", plainStyle(30)}, {record}));
    ASSERT_EQ(seen->size(), 3u);
    // "a" is a word of one glyph, so its centre is the word's centre and the distance is exactly
    // zero, though it still lies left of the line's centre.
    EXPECT_EQ((*seen)[0].fromWord, (Vector2{0, 0}));
    EXPECT_LT((*seen)[0].fromLine.dx, 0);
    // The two glyphs of "bc" lie on opposite sides of their word's centre at about equal
    // distances.
    EXPECT_NEAR((*seen)[1].fromWord.dx, -(*seen)[2].fromWord.dx, 0.05);
}

TEST(PosedGlyphs, SamplesOverTheShutter) {
    const double u = 40;
    const GlyphPose still;
    // Still over five instants: one sample at full alpha.
    std::vector<std::vector<GlyphPose>> all(5, std::vector<GlyphPose>{still});
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, all[0], all, u).size(), 1u);
    // Sliding by 10 points over the shutter: five samples.
    for (int j = 0; j < 5; ++j) all[std::size_t(j)][0].offset.dx = 10.0 * j / 4 / u;
    // At j = 4 the offset is 10 / 40 = 0.25 of the size, which is 10 points.
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, all[0], all, u).size(), 5u);
    // Alpha, skew and colour do not count as motion; a scale change does.
    for (int j = 0; j < 5; ++j) {
        // Starting from a fresh pose drops the slide set above, which would otherwise still count
        // as motion.
        all[std::size_t(j)][0] = GlyphPose{};
        all[std::size_t(j)][0].alpha = 0.2 * j;
        all[std::size_t(j)][0].skew = 0.3 * j;
    }
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, all[0], all, u).size(), 1u);
    // Only the last instant differs, and by only 2 percent, yet all five instants are then
    // sampled.
    all[4][0].scale = 1.02;
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, all[0], all, u).size(), 5u);

    // Blur 0.05 at 40 points (2 points) spreads one pose into 16 copies on a golden-angle
    // spiral; 0.01 (0.4 points) stays one.
    GlyphPose blurred;
    blurred.blur = 0.05;
    std::vector<std::vector<GlyphPose>> one{{blurred}};
    const std::vector<GlyphSample> disc = TextRasterizer::makeGlyphSamples(0, one[0], one, u);
    ASSERT_EQ(disc.size(), 16u);
    // Copy k lies at radius 2 × sqrt((k + 0.5) / 16), which spreads the copies evenly over the
    // disc's area: about 0.35 points for the first and 1.97 for the last, just inside the blur of
    // 2 points.
    EXPECT_NEAR(std::hypot(disc[0].dx, disc[0].dy), 2 * std::sqrt(0.5 / 16), 1e-9);
    EXPECT_NEAR(std::atan2(disc[1].dy, disc[1].dx), 2.39996, 1e-6);
    EXPECT_NEAR(std::hypot(disc[15].dx, disc[15].dy), 2 * std::sqrt(15.5 / 16), 1e-9);
    one[0][0].blur = 0.01;
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, one[0], one, u).size(), 1u);
    // Several moving poses share the disc: 24 / 5 = 4 each; nine or more take 3.
    std::vector<std::vector<GlyphPose>> moving(5, std::vector<GlyphPose>{blurred});
    for (int j = 0; j < 5; ++j) moving[std::size_t(j)][0].offset.dx = 0.1 * j;
    // Five instants times four copies each.
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, moving[0], moving, u).size(), 20u);
    // The four added instants repeat the last pose but still count: 24 / 9 would give two copies
    // each, the minimum of three applies, and 9 × 3 = 27.
    moving.resize(9, moving[4]);
    EXPECT_EQ(TextRasterizer::makeGlyphSamples(0, moving[0], moving, u).size(), 27u);
}

TEST(PosedGlyphs, StillGlyphsOverSeveralInstantsDrawAsOne) {
    const TextContent text{"Go", plainStyle(40)};
    const std::optional<QImage> once = drawPosed(text, {constant({})});
    const std::optional<QImage> five =
        drawPosed(text, std::vector<GlyphPoseFunction>(5, constant({})));
    ASSERT_TRUE(once && five);
    // Exact equality holds because still poses collapse into one sample; adding five copies at a
    // fifth each could round differently.
    EXPECT_EQ(*once, *five);
    // A neutral pose draws what the plain drawing draws.
    const std::optional<QImage> plain = TextRasterizer::render(text, std::nullopt, std::nullopt, {},
                                                               false, std::nullopt, 300, 150, 1, 0);
    EXPECT_NEAR(double(inkOf(*once)), double(inkOf(*plain)), 0.02 * double(inkOf(*plain)));
    // Sliding over five instants keeps the total ink (five copies at a fifth each).
    std::vector<GlyphPoseFunction> slide;
    for (int j = 0; j < 5; ++j) {
        GlyphPose p;
        // Steps of 20 points, 80 at the last instant, keep the text inside the 300 point width so
        // that no ink is lost at the edge.
        p.offset.dx = 0.5 * j;
        slide.push_back(constant(p));
    }
    const std::optional<QImage> smeared = drawPosed(text, slide);
    EXPECT_NEAR(double(inkOf(*smeared)), double(inkOf(*plain)), 0.03 * double(inkOf(*plain)));
    // Equal ink alone would also fit a slide that was ignored, so the bitmap has to differ as
    // well.
    EXPECT_NE(*smeared, *plain);
}

TEST(PosedGlyphs, OffsetsCountUpward) {
    const TextContent text{"I", plainStyle(40)};
    GlyphPose down;
    down.offset.dy = -0.5;  // 20 points down
    const std::optional<QImage> base = drawPosed(text, {constant({})}, 100, 150);
    const std::optional<QImage> moved = drawPosed(text, {constant(down)}, 100, 150);
    // Finds the first row with a pixel more than half covered, which ignores faint edge pixels; -1
    // means there is none.
    const auto topRow = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 127) return y;
        return -1;
    };
    // Bitmap rows grow downward, so an offset of -0.5 × 40 raises the row number by 20. Two blank
    // bitmaps would give 0 and fail.
    EXPECT_NEAR(topRow(*moved) - topRow(*base), 20, 1);
}

TEST(PosedGlyphs, LineMaskClipsToTheLine) {
    const TextContent text{"I", plainStyle(40)};
    GlyphPose down;
    down.offset.dy = -2;  // two sizes down, out of its line
    // The move is 80 points, and the bitmap is 200 high so that the unmasked glyph still lands
    // inside it.
    const std::optional<QImage> free = drawPosed(text, {constant(down)}, 100, 200);
    down.lineMask = true;
    const std::optional<QImage> masked = drawPosed(text, {constant(down)}, 100, 200);
    // Shows that the zero below comes from the mask and not from the glyph leaving the bitmap.
    EXPECT_GT(inkOf(*free), 1000);
    EXPECT_EQ(inkOf(*masked), 0);
}

TEST(PosedGlyphs, Substitutes) {
    const TextContent text{"I", plainStyle(40)};
    const std::optional<QImage> own = drawPosed(text, {constant({})});
    GlyphPose pose;
    pose.substitute = "\xEE\x80\x80";  // a private-use character no font here maps
    EXPECT_EQ(*drawPosed(text, {constant(pose)}), *own);
    pose.substitute = "W";
    // "W" carries far more ink than "I", so half as much again is a wide margin for telling them
    // apart.
    EXPECT_GT(inkOf(*drawPosed(text, {constant(pose)})), inkOf(*own) * 3 / 2);
}

TEST(PosedGlyphs, NothingDrawnAtZeroAlpha) {
    TextStyle style = plainStyle(40);
    style.highlight = RGBA{0, 0, 1, 1};
    const TextContent text{"Hi there", style};
    GlyphPose hidden;
    hidden.alpha = 0;
    // The style has an opaque highlight, so zero ink means that it vanishes along with the glyphs.
    EXPECT_EQ(inkOf(*drawPosed(text, {constant(hidden)})), 0);
    // The highlight shows at the peak alpha.
    GlyphPose half;
    half.alpha = 0.5;
    const std::optional<QImage> image = drawPosed(text, {constant(half)});
    // The probed pixel must show the highlight alone: 0.5 × 255 is about 128, while a glyph at
    // half alpha on top would bring it to about 191.
    EXPECT_NEAR(qAlpha(image->pixel(7, 25)), 128, 2);
    // No pose functions at all: nothing drawn.
    EXPECT_EQ(inkOf(*drawPosed(text, {})), 0);
    // Values that are not numbers skip the glyph.
    GlyphPose broken;
    broken.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(drawPosed(TextContent{"I", plainStyle(40)}, {constant(broken)}));
}

TEST(PosedGlyphs, PoseColourAndGradientFill) {
    GlyphPose red;
    red.color = RGBA{1, 0, 0, 1};
    const std::optional<QImage> image =
        drawPosed(TextContent{"I", plainStyle(60)}, {constant(red)});
    bool anyRed = false, anyWhite = false;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            // Exact comparison matches only fully opaque pixels; the antialiased edge of the stem
            // does not count.
            anyRed |= image->pixel(x, y) == qRgba(255, 0, 0, 255);
            anyWhite |= image->pixel(x, y) == qRgba(255, 255, 255, 255);
        }
    EXPECT_TRUE(anyRed);
    EXPECT_FALSE(anyWhite);

    TextStyle gradient = plainStyle(60);
    // Both stops are the same green, so the result does not depend on where the gradient starts or
    // ends.
    gradient.fill = Fill::linear({{RGBA{0, 1, 0, 1}, 0}, {RGBA{0, 1, 0, 1}, 1}}, 0);
    const std::optional<QImage> green = drawPosed(TextContent{"I", gradient}, {constant({})});
    long greenInk = 0;
    for (int y = 0; y < green->height(); ++y)
        for (int x = 0; x < green->width(); ++x)
            if (green->pixel(x, y) == qRgba(0, 255, 0, 255)) ++greenInk;
    EXPECT_GT(greenInk, 100);
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

TEST(PosedGlyphs, RotationTurnsCounterClockwise) {
    // "L" turned a quarter counter-clockwise (y up) lays its stem along the bottom and raises
    // its foot on the right.
    TextStyle style;
    style.size = 60;
    style.weight = FontWeight::regular;
    style.alignment = TextAlign::leading;
    style.lineHeight = 1;
    GlyphPose turned;
    turned.rotation = M_PI / 2;
    const std::optional<QImage> image = TextRasterizer::render(
        TextContent{"L", style}, std::nullopt, std::nullopt, {}, false,
        std::vector<GlyphPoseFunction>{[turned](const GlyphSlot&) { return turned; }}, 120, 120, 1,
        0);
    ASSERT_TRUE(image);
    long left = 0, right = 0, top = 0, bottom = 0;
    // A default QRect is null and uniting it with a pixel gives that pixel, so it grows into the
    // bounds of all ink.
    QRect ink;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (qAlpha(image->pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // QRect::center rounds down, so an even number of rows splits equally: rows 10 to 13 give
    // 11.5. With an odd number the middle row counts as top, and likewise the middle column as
    // left, which makes the checks below stricter.
    const double cx = ink.center().x() + 0.5, cy = ink.center().y() + 0.5;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const int a = qAlpha(image->pixel(x, y));
            (x < cx ? left : right) += a;
            (y < cy ? top : bottom) += a;
        }
    // A clockwise turn would put the stem at the top and the foot on the left, failing both
    // checks.
    EXPECT_GT(right, left);
    EXPECT_GT(bottom, top);
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// Glyphs drawn together (swept on several threads, then painted in bands of rows) give the
// bitmap that drawing them one after another gives, pixel for pixel: where their blur discs
// overlap, clipped to their lines, partly outside the bitmap, replaced, not finite, and large
// enough to be swept in blocks.
TEST(PosedGlyphs, GlyphsDrawnTogetherMatchOneByOne) {
    struct Case {
        const char* text;
        double size;
        // A plain function pointer suffices because the lambdas capture nothing; the pose depends
        // only on the slot and the instant.
        GlyphPose (*pose)(const GlyphSlot&, int instant);
    };
    const Case cases[] = {
        {"Wavy glyphs overlap\nand spill out at the side", 40,
         [](const GlyphSlot& s, int j) {
             GlyphPose p;
             // Odd glyphs move back by 0.3 of the size, 12 points at size 40, onto their
             // neighbours, so the order of painting shows.
             p.offset = {0.05 * j - 0.3 * (s.index % 2), 0.1 * (s.index % 5)};
             p.rotation = 0.02 * j + 0.4 * (s.index % 3);
             p.blur = 0.3;  // discs wider than a glyph's advance
             p.alpha = 0.7 + 0.1 * (s.index % 4);
             if (s.index % 4 == 1) p.color = RGBA{1, 0.5, 0, 0.8};
             return p;
         }},
        {"Masked lines\nof moving type", 36,
         [](const GlyphSlot& s, int j) {
             GlyphPose p;
             // The last instant lies 1.6 sizes down, well outside the line, so the masked even
             // glyphs are cut while the odd ones are not.
             p.offset.dy = -0.4 * j;
             p.lineMask = s.index % 2 == 0;
             p.blur = 0.05;
             if (s.index % 3 == 0) p.substitute = "W";
             if (s.index % 7 == 2) p.scale = std::numeric_limits<double>::quiet_NaN();
             return p;
         }},
        {"Big Wy", 190,
         [](const GlyphSlot& s, int j) {
             GlyphPose p;
             p.offset.dx = 0.03 * j - 0.2;
             p.rotation = 0.05 * j * (s.index % 2 ? 1 : -1);
             p.skew = 0.3;
             p.blur = 0.02;
             return p;
         }},
    };
    // OpenCV's thread count is shared by the whole process, so it is kept here and put back after
    // each case. The bitmap comparison is an EXPECT, which does not return early and so lets the
    // restore run.
    const int threads = cv::getNumThreads();
    for (const Case& c : cases) {
        TextStyle style = plainStyle(c.size);
        style.fill = Fill::color(RGBA{0.2, 0.6, 1, 1});
        const AttributedText attributed = makeAttributedString(TextContent{c.text, style});
        const TextFrame frame(attributed, QSizeF(560, 2000));
        // The box starts 30 points left of the bitmap and ends at 530, past its width of 500, so
        // glyphs can be cut at the sides.
        const TextFrameBox text{frame, QRectF(-30, 6, 560, 2000), attributed.foreground, {}};
        const double u = c.size;
        const GlyphPlacement placement = TextRasterizer::placeGlyphs(text, attributed.text, u);
        // "Big Wy" has exactly five glyphs, the fewest of the cases.
        ASSERT_GE(placement.glyphs.size(), 5u);
        // Indexed by instant, then by glyph in placement order; makeGlyphSamples looks a glyph up
        // by that same index.
        std::vector<std::vector<GlyphPose>> table(5);
        for (int j = 0; j < 5; ++j)
            for (const PlacedGlyph& g : placement.glyphs)
                table[std::size_t(j)].push_back(c.pose(g.slot, j));
        std::vector<std::vector<GlyphSample>> samples;
        for (std::size_t i = 0; i < placement.glyphs.size(); ++i)
            samples.push_back(TextRasterizer::makeGlyphSamples(i, table[0], table, u));

        QImage oneByOne(500, 260, QImage::Format_ARGB32_Premultiplied);
        oneByOne.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the bitmap's pixels are read.
            QPainter painter(&oneByOne);
            for (std::size_t i = 0; i < placement.glyphs.size(); ++i) {
                // Needs at least one sample for every glyph, even one whose scale is not a number.
                // The first sample can speak for all because the colours in these cases do not
                // change with the instant.
                const std::optional<RGBA>& own = samples[i].front().pose.color;
                TextRasterizer::fillPosedGlyph(painter, placement.glyphs[i], samples[i],
                                               own ? toQColor(*own) : placement.glyphs[i].color, u);
            }
        }
        long ink = 0;
        for (int y = 0; y < oneByOne.height(); ++y)
            for (int x = 0; x < oneByOne.width(); ++x) ink += qAlpha(oneByOne.pixel(x, y));
        // Asks for the ink of more than 1000 opaque pixels, so that two nearly blank bitmaps
        // cannot pass as a match.
        EXPECT_GT(ink, 255 * 1000) << c.text;
        // Odd and even counts of threads cut the rows into different bands.
        for (const int n : {1, 3, 8}) {
            cv::setNumThreads(n);
            QImage together(oneByOne.size(), QImage::Format_ARGB32_Premultiplied);
            together.fill(Qt::transparent);
            {
                QPainter painter(&together);
                // No colours are passed here, so this call has to choose between the pose's colour
                // and the placed glyph's colour just as the loop above does.
                TextRasterizer::fillPosedGlyphs(painter, placement, samples, u);
            }
            EXPECT_EQ(together, oneByOne) << c.text << " on " << n << " threads";
        }
        cv::setNumThreads(threads);
    }
}

}  // namespace
}  // namespace pelmora
