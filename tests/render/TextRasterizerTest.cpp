/*
 * Draws short texts into bitmaps and checks them by counting pixels of a colour or by finding the
 * outermost opaque columns of a row. The expected places come from a text frame laid out with the
 * same width and margin as the drawing, so the tests depend on the layout being right and check
 * what is painted on top of it. Frame positions start inside the margin, which has to be added
 * back to reach a bitmap pixel.
 */
#include "render/TextRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmora {
namespace {

const RGBA kTextWhite{1, 1, 1, 1};
const RGBA kTextRed{1, 0, 0, 1};
const RGBA kGreen{0, 1, 0, 1};
const RGBA kTextBlue{0, 0, 1, 1};

TextStyle plainTextStyle(double size) {
    TextStyle s;
    s.size = size;
    s.weight = FontWeight::regular;
    s.alignment = TextAlign::leading;
    s.lineHeight = 1;
    s.fill = Fill::color(kTextWhite);
    return s;
}

// With no layout size given and no padding, layout points and bitmap pixels coincide, so a
// position computed in points can be read off as a column or row.
std::optional<QImage> draw(const TextContent& content, double w, double h,
                           const std::vector<ActiveWord>& words = {}, bool joined = false) {
    return TextRasterizer::render(content, std::nullopt, std::nullopt, words, joined, std::nullopt,
                                  w, h, 1, 0);
}

bool isRed(QRgb p) {
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Columns of the opaque pixels (alpha > 127) in a row: first and last, or (-1, -1).
std::pair<int, int> opaqueSpan(const QImage& image, int y) {
    // Holes between the two columns are ignored. Both ends are inclusive, so the right edge of a
    // shape lies at last + 1.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) > 127) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

// The frame the rasterizer lays the text out in (scale 1, no padding).
TextFrame frameOf(const TextContent& content, double pixelWidth) {
    // Must take off both margins as the rasterizer does, or the lines could break differently from
    // the drawn ones. The height of 20000 is ample for these short texts, so no line is dropped.
    const double m = getPadding(content.style);
    return TextFrame(makeAttributedString(content),
                     QSizeF(std::max(pixelWidth - 2 * m, 1.0), 20000));
}

TEST(TextRasterizer, BitmapSides) {
    const TextContent text{"Hi", plainTextStyle(10)};
    // A side must stay below 16000, and a fraction rounds up: 10.2 x 4.5 gives 11 x 5.
    EXPECT_FALSE(draw(text, 16000, 10));
    const std::optional<QImage> widest = draw(text, 15999, 10);
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->size(), QSize(15999, 10));
    EXPECT_EQ(draw(text, 10.2, 4.5)->size(), QSize(11, 5));
    EXPECT_FALSE(draw(text, 0.0, 10));
    EXPECT_FALSE(draw(text, std::numeric_limits<double>::quiet_NaN(), 10));
    EXPECT_FALSE(TextRasterizer::render(text, std::nullopt, std::nullopt, {}, false, std::nullopt,
                                        10, 10, std::numeric_limits<double>::infinity(), 0));
    TextContent nanSize = text;
    // Layout turns a NaN size into 1 point, but drawing refuses it.
    nanSize.style.size = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(draw(nanSize, 10, 10));
    // A layout width of 0 counts as 1: the scale is the pixel width less the padding.
    EXPECT_TRUE(
        TextRasterizer::render(text, 0.0, std::nullopt, {}, false, std::nullopt, 40, 40, 1, 5));
}

TEST(TextRasterizer, EmptyTextDrawsOneBlankLine) {
    TextContent empty{"", plainTextStyle(40)};
    empty.style.underline = true;
    const std::optional<QImage> image = draw(empty, 100, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(frameOf(empty, 100).lines().size(), 1u);
    // The one space's underline is the only mark.
    int marked = 0;
    // Counts rows, not pixels: the comparison adds 1 for a row with a mark. At 40 points an
    // underline is a few rows thick.
    for (int y = 0; y < 100; ++y) marked += opaqueSpan(*image, y).first >= 0;
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, 6);
}

TEST(TextRasterizer, ActiveWordRangesCountOnTheUpperCasedText) {
    // "straße" upper-cases to "STRASSE": seven letters; (5, 2) is the last "SE".
    TextStyle style = plainTextStyle(60);
    style.uppercase = true;
    const TextContent text{"straße", style};
    const TextFrame frame = frameOf(text, 600);
    // Index 5 is the second S of the final pair in the converted text. In the six letters of the
    // source, 5 + 2 would run past the end. The style has no stroke or highlight, so there is no
    // margin to add.
    const double seStart = frame.lines()[0].origin.x() + frame.offsetForIndex(0, 5);

    const auto redColumns = [](const QImage& image, int& leftmost) {
        int count = 0;
        leftmost = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isRed(image.pixel(x, y))) {
                    ++count;
                    leftmost = std::min(leftmost, x);
                }
        return count;
    };
    int leftmost = 0;
    const std::optional<QImage> atEnd =
        draw(text, 600, 100, {ActiveWord{{5, 2}, kTextRed, {}, {}}});
    ASSERT_TRUE(atEnd);
    EXPECT_GT(redColumns(*atEnd, leftmost), 100);
    EXPECT_GE(leftmost, int(seStart) - 2);

    // Past the end: ignored.
    const std::optional<QImage> beyond =
        draw(text, 600, 100, {ActiveWord{{6, 2}, kTextRed, {}, {}}});
    // 6 + 2 = 8 exceeds the seven letters, and the range is dropped whole: the E at index 6 is not
    // coloured either.
    EXPECT_EQ(redColumns(*beyond, leftmost), 0);
    const std::optional<QImage> negative =
        draw(text, 600, 100, {ActiveWord{{-1, 2}, kTextRed, {}, {}}});
    // -1 + 2 would still reach the first letter, yet a negative start also drops the range.
    EXPECT_EQ(redColumns(*negative, leftmost), 0);
}

TEST(TextRasterizer, AWordFillBeatsItsColour) {
    const TextContent text{"WORD", plainTextStyle(60)};
    const std::optional<QImage> image =
        draw(text, 300, 100, {ActiveWord{{0, 4}, kTextRed, {}, Fill::color(kGreen)}});
    ASSERT_TRUE(image);
    int red = 0, green = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const QRgb p = image->pixel(x, y);
            red += isRed(p);
            green += qAlpha(p) > 200 && qGreen(p) > 200 && qRed(p) < 60;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(green, 200);
}

TEST(TextRasterizer, OutlineShowsHalfItsWidthOutsideTheGlyphs) {
    // strokeWidth 0.1 at size 50: a 10-point stroke under the fill, 5 points of it outside.
    TextStyle style = plainTextStyle(50);
    style.strokeWidth = 0.1;  // the margin is the same with and without a colour
    const TextContent bare{"I", style};
    style.strokeColor = kTextRed;
    const TextContent outlined{"I", style};
    const std::optional<QImage> a = draw(bare, 100, 100);
    const std::optional<QImage> b = draw(outlined, 100, 100);
    ASSERT_TRUE(a && b);
    const TextFrame frame = frameOf(bare, 100);
    // The 5 is the margin, 0.1 x 50, that lies above the frame; 15 up from the baseline falls
    // inside the I.
    const int row = int(5 + frame.lines()[0].origin.y() - 15);  // inside the stem
    const auto [glyphLeft, glyphRight] = opaqueSpan(*a, row);
    const auto [strokeLeft, strokeRight] = opaqueSpan(*b, row);
    ASSERT_GE(glyphLeft, 0);
    EXPECT_NEAR(glyphLeft - strokeLeft, 5, 1);
    EXPECT_NEAR(strokeRight - glyphRight, 5, 1);
    EXPECT_TRUE(isRed(b->pixel(glyphLeft - 3, row)));
    // The fill covers the inner half.
    EXPECT_EQ(b->pixel((glyphLeft + glyphRight) / 2, row), qRgba(255, 255, 255, 255));
}

TEST(TextRasterizer, JoinedHighlightSpansTheWiderLine) {
    TextStyle style = plainTextStyle(40);
    style.highlight = kTextBlue;
    style.highlightPadding = 0.25;  // u = 10, also the margin
    style.highlightRadius = 0;
    const TextContent text{"WWWW\nWW", style};
    const TextFrame frame = frameOf(text, 400);
    ASSERT_EQ(frame.lines().size(), 2u);
    const TextLine& wide = frame.lines()[0];
    const TextLine& narrow = frame.lines()[1];
    const double u = 10;
    // The first 10 is the margin. A box reaches 0.6u = 6 past its line, and joining adds 0.35u =
    // 3.5, so the left edge is at 10 - 6 - 3.5 = 0.5.
    const double left = 10 - 0.6 * u - 0.35 * u;
    const double right = 10 + (wide.width - wide.trailingWhitespace) + 0.6 * u + 0.35 * u;

    const std::optional<QImage> joined = draw(text, 400, 200, {}, true);
    ASSERT_TRUE(joined);
    // Half the ascent above the baseline crosses the narrow line's box, where the joined and
    // separate shapes differ.
    const int narrowRow = int(10 + narrow.origin.y() - narrow.ascent / 2);
    const auto [l, r] = opaqueSpan(*joined, narrowRow);
    EXPECT_NEAR(l, left, 1);
    EXPECT_NEAR(r + 1, right, 1);
    // Not joined, the narrow line's box ends 0.6u past its own width.
    const std::optional<QImage> apart = draw(text, 400, 200, {}, false);
    const auto [l2, r2] = opaqueSpan(*apart, narrowRow);
    EXPECT_NEAR(r2 + 1, 10 + narrow.width - narrow.trailingWhitespace + 0.6 * u, 1);
    EXPECT_NEAR(l2, 10 - 0.6 * u, 1);
}

TEST(TextRasterizer, GradientFillSpansTheWholeTextBox) {
    TextStyle style = plainTextStyle(50);
    style.fill = Fill::linear({{kTextRed, 0}, {kTextBlue, 1}}, 90);
    const TextContent text{"I\nI\nI", style};
    const std::optional<QImage> image = draw(text, 100, 180);
    ASSERT_TRUE(image);
    const TextFrame frame = frameOf(text, 100);
    ASSERT_EQ(frame.lines().size(), 3u);
    // Above the largest possible channel value, so that the first line passes the falling-red
    // check.
    double previous = 2;
    for (const TextLine& line : frame.lines()) {
        const int row = int(line.origin.y() - 15);
        const auto [l, r] = opaqueSpan(*image, row);
        ASSERT_GE(l, 0);
        const QColor c = image->pixelColor((l + r) / 2, row);
        // At row 45 the blue share is 45.5 / 180, about 0.25. If the gradient restarted on each
        // line, the three lines would show the same mix instead.
        const double expected = (row + 0.5) / 180.0;  // blue share along the whole bitmap
        EXPECT_NEAR(c.blueF(), expected, 0.03) << row;
        EXPECT_NEAR(c.redF(), 1 - expected, 0.03) << row;
        EXPECT_LT(c.redF(), previous);
        previous = c.redF();
    }
}

TEST(TextRasterizer, WordBoxesAndRangeRects) {
    TextStyle style = plainTextStyle(40);
    const TextContent text{"ab cd", style};
    const std::optional<QImage> image =
        draw(text, 300, 100, {ActiveWord{{3, 2}, {}, kTextBlue, {}}});
    ASSERT_TRUE(image);
    const TextFrame frame = frameOf(text, 300);
    // The box starts at 0, 0, so the range rectangle comes out in the frame's own coordinates and
    // can be compared without a shift.
    const TextFrameBox box{frame, QRectF(0, 0, 300, 20000), Qt::white, {}};
    const std::optional<QRectF> rect = TextRasterizer::getRangeRect(box, 3, 2);
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->left(), frame.offsetForIndex(0, 3), 1e-9);
    EXPECT_NEAR(rect->height(), frame.lines()[0].ascent + frame.lines()[0].descent, 1e-9);
    EXPECT_FALSE(TextRasterizer::getRangeRect(box, 9, 2));
    // The box reaches 0.12 x size = 4.8 left of the word.
    const int row = int(frame.lines()[0].origin.y() - 5);
    bool blueLeft = false;
    // Four columns stay within the 4.8. The column 7 to the left is outside the box and still in
    // the space between the words, so it must be clear.
    for (int x = int(rect->left()) - 4; x < int(rect->left()); ++x)
        blueLeft |= image->pixelColor(x, row) == QColor(0, 0, 255);
    EXPECT_TRUE(blueLeft);
    EXPECT_EQ(qAlpha(image->pixel(int(rect->left()) - 7, row)), 0);
}

TEST(TextRasterizer, GrayMaskIsTheImageOverBlack) {
    QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    // In premultiplied form this is white at half coverage; over black it keeps 128.
    image.setPixel(1, 0, qRgba(128, 128, 128, 128));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    image.setPixel(3, 0, qRgba(0, 0, 0, 255));
    const std::optional<QImage> mask = TextRasterizer::makeGrayMask(image);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(mask->constScanLine(0)[0], 255);
    EXPECT_NEAR(mask->constScanLine(0)[1], 128, 1);
    EXPECT_EQ(mask->constScanLine(0)[2], 0);
    // Opaque black and full transparency both give 0, so the mask measures brightness times
    // coverage, not alpha.
    EXPECT_EQ(mask->constScanLine(0)[3], 0);
    EXPECT_FALSE(TextRasterizer::makeGrayMask(QImage()));
}

}  // namespace
}  // namespace pelmora
