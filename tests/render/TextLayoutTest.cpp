/*
 * Checks text measuring and line breaking against the tables of the resolved font, so that a
 * mistake in the layout cannot hide in its own expected values. A style and a string become an
 * attributed text, which a frame of given width and height breaks into lines; the measuring
 * functions then add padding and small allowances. Expected numbers are built from the vertical
 * metrics and glyph advances of the face. Most cases use 100 points, where a style fraction such
 * as 0.05 reads directly as 5 points.
 */
#include "render/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <QFontInfo>
#include <QRawFont>
#include <QtEndian>

#include "model/Design.h"

namespace pelmora {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLayoutInf = std::numeric_limits<double>::infinity();

// A plain style: Helvetica Neue (Liberation Sans here) at 100 points, single line height.
TextStyle plainLayoutStyle(double size = 100) {
    TextStyle s;
    s.size = size;
    s.weight = FontWeight::regular;
    s.alignment = TextAlign::leading;
    s.lineHeight = 1;
    return s;
}

TextContent textContent(std::string text, TextStyle style = plainLayoutStyle()) {
    return TextContent{std::move(text), std::move(style)};
}

// Expectations come from the font file actually used, not from the layout engine: the
// vertical metrics table and the design advances of the glyphs.
struct FontFile {
    QRawFont raw;
    double pointSize;
    double perUnit;  // points per font unit

    // The face comes from resolveFont, so the expected numbers follow whichever family stands in
    // for the requested one. At 100 points, 2048 units per em give 100 / 2048, about 0.0488 points
    // per unit.
    explicit FontFile(const TextStyle& style) {
        TextFont f = resolveFont(style, 1);
        raw = QRawFont::fromFont(f.font);
        pointSize = f.pointSize;
        perUnit = pointSize / raw.unitsPerEm();
    }
    double line() const {
        QByteArray hhea = raw.fontTable("hhea");
        // Font tables are big-endian: offset 4 holds the ascent, 6 the descent as a negative
        // number and 8 the line gap, so subtracting field 6 adds the descent to the line.
        auto field = [&](int at) { return qFromBigEndian<qint16>(hhea.constData() + at); };
        return (field(4) - field(6) + field(8)) * perUnit;
    }
    // The distance from a baseline down to the bottom of its line. The gap counts as space below
    // the descent, and the expected baselines rest on that.
    double descentAndGap() const {
        QByteArray hhea = raw.fontTable("hhea");
        auto field = [&](int at) { return qFromBigEndian<qint16>(hhea.constData() + at); };
        return (-field(6) + field(8)) * perUnit;
    }
    // Adds design advances glyph by glyph without pair kerning, so it agrees with the layout as
    // long as font kerning is off there. QRawFont reports advances at its own pixel size, hence
    // the rescaling: an advance of 12 at pixel size 20 counts as 60 at 100 points.
    double width(const QString& text) const {
        QList<quint32> glyphs = raw.glyphIndexesForString(text);
        QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        double sum = 0;
        for (const QPointF& a : advances) sum += a.x();
        return sum * pointSize / raw.pixelSize();
    }
};

TEST(TextLayout, WeightTables) {
    struct Case {
        FontWeight weight;
        double system;
        int manager;
    };
    const Case cases[] = {{FontWeight::light, -0.4, 3},  {FontWeight::regular, 0.0, 5},
                          {FontWeight::medium, 0.23, 6}, {FontWeight::semibold, 0.3, 8},
                          {FontWeight::bold, 0.4, 9},    {FontWeight::heavy, 0.56, 10},
                          {FontWeight::black, 0.62, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(getSystemWeight(c.weight), c.system);
        EXPECT_EQ(getFontManagerWeight(c.weight), c.manager);
    }
}

TEST(TextLayout, ResolvesFontsThroughTheStandIns) {
    struct Case {
        const char* fontName;
        FontWeight weight;
        bool italic;
        const char* family;
        int actualWeight;
        bool actualItalic;
    };
    // SF Pro and the unknown name both end at Inter with the asked weight, yet the italic survives
    // for the first and is dropped for the second. With Avenir Next Heavy the name beats the
    // style: light italic still gives 800 upright.
    const Case cases[] = {
        {"Helvetica Neue", FontWeight::bold, false, "Liberation Sans", 700, false},
        {"Helvetica Neue", FontWeight::regular, true, "Liberation Sans", 400, true},
        {"SF Pro", FontWeight::semibold, true, "Inter", 600, true},
        {"SF Pro", FontWeight::light, false, "Inter", 300, false},
        {"SF Pro Rounded", FontWeight::bold, false, "Quicksand", 700, false},
        {"New York", FontWeight::regular, true, "Noto Serif", 400, false},  // never italic
        {"Avenir Next", FontWeight::heavy, false, "Inter", 800, false},
        {"Avenir Next Heavy", FontWeight::light, true, "Inter", 800, false},  // one face
        {"Inter-Black", FontWeight::regular, false, "Inter", 900, false},     // a face name
        {"Menlo", FontWeight::bold, false, "DejaVu Sans Mono", 700, false},
        {"Lato Unknown", FontWeight::medium, true, "Inter", 500, false},  // the system font
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontName);
        TextStyle style = plainLayoutStyle(40);
        style.fontName = c.fontName;
        style.weight = c.weight;
        style.italic = c.italic;
        // QFontInfo reports the face Qt matched, not the one requested, so this fails too when a
        // substitute family is not installed.
        QFontInfo info(resolveFont(style, 1).font);
        EXPECT_EQ(info.family().toStdString(), c.family);
        EXPECT_EQ(info.weight(), c.actualWeight);
        EXPECT_EQ(info.italic(), c.actualItalic);
    }
}

TEST(TextLayout, PointSizeIsSizeTimesScaleAtLeastOne) {
    struct Case {
        double size, scale, pointSize;
    };
    // A finite product of at least 1 is used as it is, while 0.2, -5 and 30 x 0 become 1. NaN and
    // infinity also become 1 instead of spreading into later sums.
    const Case cases[] = {{50, 2, 100}, {12.37, 1, 12.37},  {0.2, 1, 1}, {30, 0, 1},
                          {kNaN, 1, 1}, {kLayoutInf, 1, 1}, {-5, 1, 1},  {100000, 1, 100000}};
    for (const Case& c : cases) {
        TextStyle style = plainLayoutStyle(c.size);
        TextFont f = resolveFont(style, c.scale);
        EXPECT_EQ(f.pointSize, c.pointSize) << c.size << " x " << c.scale;
        EXPECT_GT(f.unitsPerPoint(), 0);
    }
}

TEST(TextLayout, AttributedString) {
    TextStyle style = plainLayoutStyle(50);
    style.uppercase = true;
    style.underline = true;
    style.letterSpacing = 0.1;
    style.fill = Fill::linear({{RGBA{0.2, 0.4, 0.6, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}}, 90);
    // Without an override colour the fill decides the foreground. The scale of 2 doubles the font
    // size to 100 and the kerning to 2 x 0.1 x 50 = 10.
    AttributedText a = makeAttributedString(textContent("Straße", style), std::nullopt, 2);
    EXPECT_EQ(a.text, QStringLiteral("STRASSE"));  // the sharp s becomes two letters
    EXPECT_DOUBLE_EQ(a.kerning, 10);               // scale x letterSpacing x size
    EXPECT_DOUBLE_EQ(a.font.pointSize, 100);
    EXPECT_NEAR(a.font.font.letterSpacing(), 10 * a.font.unitsPerPoint(), 1.0 / 64);
    EXPECT_FALSE(a.font.font.kerning());
    EXPECT_TRUE(a.underline);
    EXPECT_TRUE(a.font.font.underline());
    EXPECT_EQ(a.foreground, QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1.0f));  // the first stop

    // The override colour beats the gradient, and the space gives the empty string a line with a
    // height.
    AttributedText white = makeAttributedString(textContent("", style), RGBA{1, 1, 1, 1}, 1);
    EXPECT_EQ(white.text, QStringLiteral(" "));
    EXPECT_EQ(white.foreground, QColor(Qt::white));

    style.fill = Fill::radial({});
    EXPECT_EQ(makeAttributedString(textContent("x", style)).foreground, QColor(Qt::white));
}

TEST(TextLayout, LineHeightsComeFromTheFontAndTheMultiple) {
    const FontFile file(plainLayoutStyle());
    const double line = file.line();
    ASSERT_GT(line, 50);
    for (double multiple : {1.0, 1.5, 0.8}) {
        TextStyle style = plainLayoutStyle();
        style.lineHeight = multiple;
        // Separators: LF, CR LF, and a closing LF that opens no further line.
        AttributedText a = makeAttributedString(textContent("ab\ncd\r\nef\n", style));
        TextFrame frame(a, QSizeF(5000, 1e9));
        ASSERT_EQ(frame.lines().size(), 3u);
        // Each separator belongs to the line it ends: ab and LF take 0 to 2, cd and CR LF 3 to 6,
        // ef and LF 7 to 9. The lengths thus cover the ten characters without a hole.
        const qsizetype starts[] = {0, 3, 7};
        const qsizetype lengths[] = {3, 4, 3};
        for (std::size_t i = 0; i < 3; ++i) {
            const TextLine& l = frame.lines()[i];
            EXPECT_EQ(l.start, starts[i]);
            EXPECT_EQ(l.length, lengths[i]);
            // For a natural line of 115 points and a multiple of 1.5, each line is 172.5 high, and
            // the second baseline lies at 345 less the descent and gap.
            EXPECT_NEAR(l.height, multiple * line, 0.01);
            // The extra space of the multiple goes above the glyphs.
            EXPECT_NEAR(l.origin.y(), (i + 1) * multiple * line - file.descentAndGap(), 0.02);
        }
        EXPECT_NEAR(frame.usedSize().height(), 3 * multiple * line, 0.03);
    }
    // A non-positive multiple is the natural height.
    TextStyle zero = plainLayoutStyle();
    zero.lineHeight = 0;
    EXPECT_NEAR(suggestFrameSize(makeAttributedString(textContent("a", zero)), {100, 1e9}).height(),
                line, 0.01);
}

TEST(TextLayout, EmptyTextMeasuresAsOneSpace) {
    const double line = FontFile(plainLayoutStyle()).line();
    const Size empty = measureHeight(textContent(""), 300);
    // The 8 is an allowance of 0.08 x size. The width handed in comes back unchanged, and the
    // height is rounded up to whole points.
    EXPECT_EQ(empty, (Size{300, std::ceil(8 + line)}));
    EXPECT_EQ(empty, measureHeight(textContent(" "), 300));
    EXPECT_EQ(measureWidth(textContent("")), 20);  // 0.2 x size; a space has no ink width
}

TEST(TextLayout, MeasurementsAddPaddingAndAllowances) {
    const FontFile file(plainLayoutStyle());
    struct Case {
        double strokeWidth;
        std::optional<RGBA> highlight;
        double highlightPadding;
        double margin;
    };
    // The margin is the larger of stroke and highlight padding, each times the size, and the
    // padding counts just when a highlight is set. So 0.1 and 0.25 give max(10, 25) = 25, while
    // the first row gives 0.
    const Case cases[] = {{0, std::nullopt, 0.25, 0},
                          {0.1, std::nullopt, 0.25, 10},
                          {0.1, RGBA{1, 1, 0, 1}, 0.25, 25},
                          {0.3, RGBA{1, 1, 0, 1}, 0.25, 30}};
    for (const Case& c : cases) {
        TextStyle style = plainLayoutStyle();
        style.strokeWidth = c.strokeWidth;
        style.highlight = c.highlight;
        style.highlightPadding = c.highlightPadding;
        ASSERT_NEAR(getPadding(style), c.margin, 1e-9);
        // The 20 is 0.2 x size. In the third case the width is the text plus 20 + 2 x 25 = 70
        // points, rounded up.
        EXPECT_EQ(measureWidth(textContent("Hello", style)),
                  std::ceil(20 + file.width("Hello") + 2 * c.margin));
        EXPECT_EQ(measureHeight(textContent("Hello", style), 2000).height,
                  std::ceil(8 + 2 * c.margin + file.line()));
    }
}

TEST(TextLayout, WrapsAtWordsWithinTheWidth) {
    const FontFile file(plainLayoutStyle());
    const double line = file.line();
    const char* text = "alpha beta gamma delta";
    const double pairs = std::max(file.width("alpha beta"), file.width("gamma delta"));
    const double words = std::max(
        {file.width("alpha"), file.width("beta"), file.width("gamma"), file.width("delta")});
    struct Case {
        double width;
        int lines;  // 0: more than four, words broken inside
    };
    // The rows run from wide to narrow, because the loop compares each height with the previous
    // one. Half the width of gamma is less than that word needs, which forces breaks inside words.
    const Case cases[] = {
        {file.width(text) + 1, 1}, {pairs + 1, 2}, {words + 1, 4}, {file.width("gamma") / 2, 0}};
    double previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TextFrame frame(makeAttributedString(textContent(text)), QSizeF(c.width, 1e9));
        const std::size_t lines = frame.lines().size();
        if (c.lines > 0) {
            EXPECT_EQ(lines, std::size_t(c.lines));
        } else {
            EXPECT_GT(lines, 4u);
        }
        Size measured = measureHeight(textContent(text), c.width);
        EXPECT_EQ(measured.width, c.width);
        EXPECT_EQ(measured.height, std::ceil(8 + lines * line));
        EXPECT_GT(measured.height, previous);  // narrower: more lines, taller
        previous = measured.height;
    }
    // The two-line case breaks after "alpha beta " and keeps the space on the first line.
    TextFrame frame(makeAttributedString(textContent(text)), QSizeF(pairs + 1, 1e9));
    ASSERT_EQ(frame.lines().size(), 2u);
    const TextLine& first = frame.lines()[0];
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.length, 11);
    EXPECT_EQ(frame.lines()[1].start, 11);
    // A line's width includes the space at its end, while usedSize leaves it out.
    EXPECT_NEAR(first.width - first.trailingWhitespace, file.width("alpha beta"), 0.01);
    EXPECT_NEAR(frame.usedSize().width(), pairs, 0.01);
}

TEST(TextLayout, LetterSpacingAndUpperCaseChangeWidths) {
    const FontFile file(plainLayoutStyle());
    const double twoWords = file.width("alpha beta");
    TextStyle spaced = plainLayoutStyle();
    spaced.letterSpacing = 0.05;  // 5 points after each of the 10 characters of "alpha beta"
    auto lineCount = [](const TextContent& c, double width) {
        return TextFrame(makeAttributedString(c), QSizeF(width, 1e9)).lines().size();
    };
    const TextContent text = textContent("alpha beta alpha beta", spaced);
    EXPECT_EQ(lineCount(textContent("alpha beta alpha beta"), twoWords + 1), 2u);
    // Each ten-character pair now needs 10 x 5 = 50 more points, but the width has 1 to spare, so
    // the four words fall on four lines. With 50 added they pair up again.
    EXPECT_EQ(lineCount(text, twoWords + 1), 4u);
    EXPECT_EQ(lineCount(text, twoWords + 50 + 1), 2u);
    // Five letters at 5 points each add 25; the spacing after the last letter counts too.
    EXPECT_EQ(measureWidth(textContent("alpha", spaced)), std::ceil(20 + file.width("alpha") + 25));

    TextStyle upper = plainLayoutStyle();
    upper.uppercase = true;
    EXPECT_EQ(measureWidth(textContent("hello", upper)), measureWidth(textContent("HELLO")));
    EXPECT_GT(measureWidth(textContent("hello", upper)), measureWidth(textContent("hello")));
    EXPECT_EQ(measureWidth(textContent("hello", upper)), std::ceil(20 + file.width("HELLO")));
}

TEST(TextLayout, AlignmentPlacesLinesWithoutTrailingSpaces) {
    const FontFile file(plainLayoutStyle());
    const double hello = file.width("Hello");
    const double spaces = file.width("  ");
    struct Case {
        TextAlign alignment;
        double x;
    };
    // Trailing spaces do not take part in alignment: with trailing alignment the word itself ends
    // at 1000 and the two spaces hang beyond the edge.
    const Case cases[] = {{TextAlign::leading, 0},
                          {TextAlign::center, (1000 - hello) / 2},
                          {TextAlign::trailing, 1000 - hello}};
    for (const Case& c : cases) {
        TextStyle style = plainLayoutStyle();
        style.alignment = c.alignment;
        TextFrame frame(makeAttributedString(textContent("Hello  ", style)), QSizeF(1000, 1e9));
        ASSERT_EQ(frame.lines().size(), 1u);
        const TextLine& l = frame.lines()[0];
        EXPECT_NEAR(l.origin.x(), c.x, 0.01);
        EXPECT_NEAR(l.width, hello + spaces, 0.01);
        EXPECT_NEAR(l.trailingWhitespace, spaces, 0.01);
        EXPECT_NEAR(frame.usedSize().width(), hello, 0.01);
        // Offsets count from the start of the line, not from the frame's edge, so alignment does
        // not change them.
        EXPECT_NEAR(frame.offsetForIndex(0, 0), 0, 1e-9);
        EXPECT_NEAR(frame.offsetForIndex(0, 2), file.width("He"), 0.01);
        EXPECT_NEAR(frame.offsetForIndex(0, 99), hello + spaces, 0.01);  // clamped to the line
    }
}

TEST(TextLayout, FrameHeightDropsLinesThatDoNotFit) {
    const double line = FontFile(plainLayoutStyle()).line();
    AttributedText a = makeAttributedString(textContent("one\ntwo\nthree\nfour"));
    // A line must fit whole: 2.5 line heights hold two. The half point in the next check absorbs
    // rounding when exactly four lines should fit.
    EXPECT_EQ(TextFrame(a, QSizeF(1000, 2.5 * line)).lines().size(), 2u);
    EXPECT_EQ(TextFrame(a, QSizeF(1000, 4 * line + 0.5)).lines().size(), 4u);
    EXPECT_TRUE(TextFrame(a, QSizeF(1000, line / 2)).lines().empty());
    EXPECT_TRUE(TextFrame(a, QSizeF(1000, kNaN)).lines().empty());
}

TEST(TextLayout, WidthOfVeryLongTextWrapsInsideTheMeasurement) {
    std::string words;
    // 7500 characters at 100 points are far wider than the 20000 points in which the width is
    // measured, so the text wraps and the widest line sets the result. That line stops short of
    // the limit by less than one word, which is why 19000 is a fair lower bound.
    for (int i = 0; i < 1500; ++i) words += "word ";
    const double width = measureWidth(textContent(words));
    EXPECT_LE(width, std::ceil(20 + 20000));
    EXPECT_GT(width, 19000);
}

TEST(TextLayout, FractionalSizesScaleExactly) {
    // Qt sets fonts at whole pixels; text at 12.37 points must still be a tenth of 123.7.
    const char* text = "The quick brown jumps over the lazy dog";
    TextStyle small = plainLayoutStyle(12.37);
    TextStyle large = plainLayoutStyle(123.7);
    QSizeF a = suggestFrameSize(makeAttributedString(textContent(text, small)), {20000, 20000});
    QSizeF b = suggestFrameSize(makeAttributedString(textContent(text, large)), {20000, 20000});
    // Rounding 12.37 to 12 pixels would make the small text about 3 percent too narrow, far
    // outside this tolerance.
    EXPECT_NEAR(b.width(), 10 * a.width(), 0.05);
    EXPECT_NEAR(b.height(), 10 * a.height(), 0.05);
    EXPECT_NEAR(b.width(), FontFile(large).width(text), 0.05);
    EXPECT_NEAR(a.height(), FontFile(small).line(), 0.01);
}

TEST(TextLayout, MeasuresNonFiniteAndHugeInputsWithoutFailing) {
    EXPECT_TRUE(std::isfinite(measureHeight(textContent("Hello world"), kNaN).height));
    EXPECT_TRUE(std::isfinite(measureHeight(textContent("Hello world"), kLayoutInf).height));
    EXPECT_TRUE(std::isfinite(measureHeight(textContent("Hello world"), -50).height));
    const double huge = measureHeight(textContent("Hi", plainLayoutStyle(1e7)), 1e9).height;
    // 0.08 x 1e7 gives the 8e5, and the natural line at 100 points is scaled up by 1e7 / 100. The
    // tolerance is one percent of the size.
    EXPECT_NEAR(huge, 8e5 + 1e7 * FontFile(plainLayoutStyle()).line() / 100, 1e7 * 0.01);
}

TEST(TextLayout, FitTextFramesUsesTheRealMeasurement) {
    const FontFile file(plainLayoutStyle());
    const double line = file.line();
    const double twoWords = file.width("alpha beta");
    auto textLayer = [](TextStyle style, Rect frame) {
        Layer l;
        l.content = LayerContent::text(TextContent{"alpha beta alpha beta", std::move(style)});
        l.frame = frame;
        return l;
    };
    TextStyle stroked = plainLayoutStyle();
    stroked.strokeWidth = 0.05;  // p = 5 on each side
    TextStyle spaced = plainLayoutStyle();
    spaced.letterSpacing = 0.05;

    Design page;
    page.layers.push_back(textLayer(plainLayoutStyle(), {{10, 100}, {twoWords + 1, 50}}));
    page.layers.push_back(textLayer(plainLayoutStyle(), {{10, 100}, {5000, 50}}));
    // The extra 11 points are 2 x 5 of padding and 1 of slack, which leaves the text the first
    // layer's room.
    page.layers.push_back(textLayer(stroked, {{0, 0}, {twoWords + 11, 10}}));
    page.layers.push_back(textLayer(spaced, {{0, 0}, {twoWords + 1, 10}}));
    Layer shape;
    shape.content = LayerContent::shape(ShapeContent{});
    shape.frame = {{1, 2}, {3, 4}};
    page.layers.push_back(shape);

    QtTextMeasurer measurer;
    Design fitted = page.fitTextFrames(measurer);
    const double heights[] = {std::ceil(2 * line + 8), std::ceil(line + 8),
                              std::ceil(2 * line + 10 + 8), std::ceil(4 * line + 8)};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Rect& before = page.layers[i].frame;
        const Rect& after = fitted.layers[i].frame;
        EXPECT_EQ(after.size.height, heights[i]);
        EXPECT_EQ(after.size.width, before.size.width);
        EXPECT_EQ(after.origin.x, before.origin.x);
        // The frame changes height about its middle: a top of 100 and a height of 50 put the
        // centre at 125, so a new height of 240 would move the top to 5.
        EXPECT_DOUBLE_EQ(after.midY(), before.midY());
    }
    EXPECT_EQ(fitted.layers[4], page.layers[4]);
    // Fitting twice must change nothing more. This holds because the width, which decides the line
    // breaks, stays as it was.
    EXPECT_EQ(fitted.fitTextFrames(measurer), fitted);
}

}  // namespace
}  // namespace pelmora
