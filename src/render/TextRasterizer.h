#pragma once
// Draws a text into a bitmap: highlight boxes, the boxes of active words, the outline, the
// fill (a colour, or one gradient through a grey mask of the glyphs) and the fills of active
// words, in that order. With glyph-pose functions the text is drawn glyph by glyph instead,
// each glyph moved, turned, scaled, blurred or replaced by its pose.
//
// Drawing works from the same layout as the measures (TextLayout.h), so what is measured is
// what is drawn. Glyphs are filled and stroked from their outlines, unhinted and antialiased.
// Everything happens in a painter scaled to points, y downward; the pose values count y upward
// and are turned over in one place (the posed-glyph drawing).
//
// Bitmaps are QImage::Format_ARGB32_Premultiplied (sRGB); grey masks Format_Grayscale8.
// No state: callable from any thread at once (needs the QGuiApplication's fonts).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include "model/TextStyle.h"
#include "motion/GlyphPose.h"
#include "render/ActiveWord.h"
#include "render/TextLayout.h"

namespace pelmora {

// The pose of every glyph at one instant (a GlyphSampler, or any function of a slot).
using GlyphPoseFunction = std::function<GlyphPose(const GlyphSlot&)>;

// A glyph as the posed drawing places it.
struct PlacedGlyph {
    quint32 glyph = 0;
    const QRawFont* font = nullptr;  // the run's font at layout size (owned by the placement)
    double fontScale = 1;            // points per layout unit of `font`
    QPointF origin;                  // pen position in the bitmap's drawing space (points)
    QPointF center;                  // centre of the glyph's bounds, relative to `origin`
    QColor color;                    // the glyph's colour in the laid-out text
    GlyphSlot slot;
    QRectF lineRect;        // the line's mask rectangle
    std::int64_t unit = 0;  // UTF-16 index of the glyph's character
};

// The glyphs of a laid-out text and the fonts they refer to.
struct GlyphPlacement {
    std::vector<QRawFont> fonts;
    std::vector<PlacedGlyph> glyphs;
};

// One drawing of a glyph: a pose and a displacement in points (y upward, like the pose).
struct GlyphSample {
    GlyphPose pose;
    double dx = 0;
    double dy = 0;
};

// A text laid out where the bitmap draws it: the frame, its rectangle in points, and the
// colours of its characters (the foreground, changed by the styled spans in order: a span with
// a fill clears its characters, one with a colour paints them in it).
struct TextFrameBox {
    const TextFrame& frame;
    QRectF rect;  // left and top edges of the layout rectangle, its width and height
    QColor foreground;
    std::vector<ActiveWord> words;  // the spans that lie inside the text, in order

    // The colour of the character at a UTF-16 index.
    QColor colorAt(std::int64_t index) const;
    // The pen position of a line's origin in points.
    QPointF lineOrigin(std::size_t line) const;
};

struct TextRasterizer {
    // The text drawn into a bitmap of ceil(pixelWidth) x ceil(pixelHeight) (each 1...15999,
    // else none). Scale: (pixelWidth - 2 x padding) / max(layoutWidth, 1) with a layout width,
    // else `scale`, at least 0.0001. `activeWords` then `activeWord` style their ranges (ranges
    // outside the text are ignored); `joinedHighlight` unites the line highlights into one box;
    // with `poses` (even an empty list) the glyphs are drawn posed. None when the bitmap cannot
    // be made or a size is not finite.
    static std::optional<QImage> render(
        const TextContent& content, std::optional<double> layoutWidth,
        const std::optional<ActiveWord>& activeWord, const std::vector<ActiveWord>& activeWords,
        bool joinedHighlight, const std::optional<std::vector<GlyphPoseFunction>>& poses,
        double pixelWidth, double pixelHeight, double scale, double padding);

    // Highlight boxes behind the lines (or one joined box), u = unit x highlightPadding x size.
    static void drawHighlight(QPainter& painter, const TextFrameBox& text, const TextStyle& style,
                              bool joined, const QColor& color, double unit);
    // One rounded box.
    static void drawJoinedHighlight(QPainter& painter, const QRectF& rect, double radius,
                                    const QColor& color);
    // Every glyph's outline stroked with round joins.
    static void strokeGlyphs(QPainter& painter, const TextFrameBox& text, const QColor& color,
                             double lineWidth);
    // A grey bitmap of the image's size: black with the image drawn over it (white where white
    // glyphs are opaque). None when it cannot be made.
    static std::optional<QImage> makeGrayMask(const QImage& image);
    // Fills white every glyph whose character lies in [location, location + length).
    static void fillRangeGlyphs(QPainter& painter, const TextFrameBox& text, std::int64_t location,
                                std::int64_t length);
    // The union of the range's line pieces (typographic height); none when empty or of no width.
    static std::optional<QRectF> getRangeRect(const TextFrameBox& text, std::int64_t location,
                                              std::int64_t length);

    // --- Glyph by glyph ---------------------------------------------------------------------
    // Draws the text posed into a painter already scaled to points: backgrounds at the peak
    // alpha, outline, fill and word fills from the glyphs' samples. `string` is the laid-out
    // text; `unit` multiplies the font size into u.
    static void drawPosedGlyphs(QPainter& painter, const TextFrameBox& text, const QString& string,
                                const TextStyle& style, int pixelWidth, int pixelHeight,
                                bool fillIsGradient, double unit, double scale,
                                const std::vector<ActiveWord>& activeWords, bool joinedHighlight,
                                const std::vector<GlyphPoseFunction>& poses);
    // The glyphs of the frame with their slots; u is the font size times the unit.
    static GlyphPlacement placeGlyphs(const TextFrameBox& text, const QString& string, double u);
    // The samples of glyph i: its poses over the shutter when it moves (else the first), each
    // spread into a disc of copies when its blur is above 0.6 points.
    static std::vector<GlyphSample> makeGlyphSamples(
        std::size_t i, const std::vector<GlyphPose>& firstPoses,
        const std::vector<std::vector<GlyphPose>>& allPoses, double u);
    // The posed-glyph painters. Samples are drawn at alpha / (their number); draw them into a
    // plus-lighter layer so that coinciding copies add up to the full alpha.
    static void fillPosedGlyph(QPainter& painter, const PlacedGlyph& glyph,
                               const std::vector<GlyphSample>& samples, const QColor& color,
                               double u);
    static void fillPosedGlyphsWhite(QPainter& painter, const GlyphPlacement& placement,
                                     const std::vector<std::vector<GlyphSample>>& samples,
                                     double u);
    static void fillPosedGlyphs(QPainter& painter, const GlyphPlacement& placement,
                                const std::vector<std::vector<GlyphSample>>& samples, double u);
};

}  // namespace pelmora
