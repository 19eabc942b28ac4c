#pragma once
// Text layout: the font a text style resolves to, the text as it is set (case, spacing, line
// height, alignment), its lines within a frame, and the measurements that editing and motion use.
// Built on Qt's text layout with the installed fonts; needs a QGuiApplication.
//
// Fonts are laid out at a whole pixel size and scaled: Qt rounds font sizes to whole pixels, so a
// text of 12.37 points is laid out at `TextFont::layoutPixelSize` with every length multiplied by
// `unitsPerPoint()` and every result divided by it again. Unhinted glyph advances scale linearly,
// so the result is the text at its true size.

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "model/Geometry.h"
#include "model/RGBA.h"
#include "model/TextMeasurer.h"
#include "model/TextStyle.h"

class QTextLayout;

namespace pelmora {

// The weight of the system font for a style weight (-0.4 light ... 0.62 black).
double getSystemWeight(FontWeight weight);
// The weight on the 0 to 15 scale of family-and-weight font requests (3 light ... 12 black).
int getFontManagerWeight(FontWeight weight);

// A resolved font. `font` holds the family, weight, italic and pixel size for layout.
struct TextFont {
    QFont font;
    double pointSize = 1;

    // Layout units (pixels of `font`) per point of the text.
    double unitsPerPoint() const { return font.pixelSize() / pointSize; }
};

// The font of a style at a scale: size max(size x scale, 1) (1 when not a number); "SF Pro" and
// "SF Pro Rounded" the system font at the system weight (rounded when installed; italic when
// asked and the face has one); "New York" the serif system font, never italic; any other name
// the family (or its stand-in) at its weight, italic when asked and the family has italics, else
// the face of that name, else the system font at the system weight.
TextFont resolveFont(const TextStyle& style, double scale);

// The text as it is set, with what the renderer needs to draw it.
struct AttributedText {
    QString text;  // upper-cased when the style says so; " " for an empty text
    TextFont font;
    TextAlign alignment = TextAlign::leading;
    double lineHeightMultiple = 1;
    double kerning = 0;  // points added after every character; font pair kerning is off
    QColor foreground;
    bool underline = false;
};

// The attributed string of a text content: the resolved font, the alignment and line-height
// multiple, kerning scale x letterSpacing x size, the foreground colour (the override, else the
// fill's colour), the underline and the upper-casing.
AttributedText makeAttributedString(const TextContent& content,
                                    std::optional<RGBA> colorOverride = std::nullopt,
                                    double scale = 1);

// One laid-out line. Coordinates are points, y downward from the frame's top-left corner.
struct TextLine {
    qsizetype start = 0;  // UTF-16 range in AttributedText::text, line break included
    qsizetype length = 0;
    QPointF origin;    // pen position on the baseline, alignment applied
    double width = 0;  // typographic width, trailing whitespace included
    double trailingWhitespace = 0;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double height = 0;  // the line's share of the frame: multiple x (ascent + descent + leading)
};

// A text laid out in a frame of a given width and height: lines break at word boundaries (within
// a word only when the word alone is wider than the frame) and at line and paragraph separators;
// lines that do not fit the height in full are left out.
class TextFrame {
public:
    TextFrame(const AttributedText& text, QSizeF size);
    ~TextFrame();
    TextFrame(TextFrame&&) noexcept;
    TextFrame& operator=(TextFrame&&) noexcept;

    const std::vector<TextLine>& lines() const { return lines_; }
    QSizeF size() const { return size_; }
    // Width of the widest line without its trailing whitespace, and the height of all lines.
    QSizeF usedSize() const;
    // The x offset of a string index in a line, from the line's origin, in points.
    double offsetForIndex(std::size_t line, qsizetype index) const;

    // The glyphs a line shows for the UTF-16 range [from, from + length) of the text (the whole
    // line when length < 0), run by run. Positions are the pen positions in points from the
    // line's origin (y downward); the fonts are at the layout size, so their outlines are
    // scaled by 1 / unitsPerPoint() to points.
    struct GlyphRun {
        QRawFont font;
        QList<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    std::vector<GlyphRun> glyphRuns(std::size_t line, qsizetype from = 0,
                                    qsizetype length = -1) const;
    double unitsPerPoint() const { return unitsPerPoint_; }

private:
    struct Placement {
        std::size_t paragraph;
        int lineNumber;
    };
    QSizeF size_;
    double unitsPerPoint_ = 1;
    std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
    std::vector<qsizetype> paragraphStarts_;
    std::vector<Placement> placements_;
    std::vector<TextLine> lines_;
};

// The size a frame needs for the whole text within the constraints.
QSizeF suggestFrameSize(const AttributedText& text, QSizeF constraints);

// The margin around the text in points: strokeWidth x size, or with a highlight the larger of
// that and highlightPadding x size.
double getPadding(const TextStyle& style);

// The natural one-line width: ceil(0.2 x size + suggested width within 20000 x 20000 + 2m).
double measureWidth(const TextContent& content);

// The given width and the wrapped height: ceil(0.08 x size + 2m + suggested height within
// max(width - 2m, 1) and no height limit).
Size measureHeight(const TextContent& content, double width);

// The model's text measurement on this layout: the suggested height of the text at scale 1
// within the constraint width.
class QtTextMeasurer final : public TextMeasurer {
public:
    double measureHeight(const TextContent& text, double constraintWidth) const override;
};

}  // namespace pelmora
