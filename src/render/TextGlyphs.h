#pragma once
// Glyph outlines for the text drawers: every glyph is drawn from its outline, in points.

#include <cstdint>
#include <optional>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>

#include "render/TextRasterizer.h"

namespace pelmora {

// The outline of a glyph at the font's size, origin on the pen position. Outlines are kept
// per thread, so a text drawn frame after frame decodes each glyph once.
const QPainterPath& glyphOutline(const QRawFont& font, quint32 glyph);

// An outline flattened to closed polygons (layout units): polygon i runs from starts[i] to
// starts[i + 1] (or the end).
struct FlatOutline {
    std::vector<QPointF> points;
    std::vector<std::size_t> starts;
    QRectF bounds;
};
FlatOutline flattenOutline(const QPainterPath& path);
// The glyph's outline flattened, kept per thread; references stay valid until
// trimGlyphCaches, which a drawing calls before it starts.
const FlatOutline& glyphFlatOutline(const QRawFont& font, quint32 glyph);
void trimGlyphCaches();
// While one lives, trimGlyphCaches on this thread keeps the outlines: a drawing hands them to
// other threads, and this thread may run other work (another drawing) while it waits for them.
class GlyphCachePin {
public:
    GlyphCachePin();
    ~GlyphCachePin();
    GlyphCachePin(const GlyphCachePin&) = delete;
    GlyphCachePin& operator=(const GlyphCachePin&) = delete;
};

// Adds the outlines of a line's glyphs for the UTF-16 range (the whole line when length < 0),
// placed in points.
void addLineGlyphs(QPainterPath& out, const TextFrameBox& text, std::size_t line, std::int64_t from,
                   std::int64_t length);

// Whether a font draws its glyphs from colour pictures (emoji) rather than outlines.
bool isColorGlyphFont(const QRawFont& font);
// Draws the glyphs of a line's UTF-16 range that come from a colour font, in their own
// colours (placed as addLineGlyphs places outlines); the others are left to their outlines.
void drawLineColorGlyphs(QPainter& painter, const TextFrameBox& text, std::size_t line,
                         std::int64_t from, std::int64_t length);

// The underline of a piece of a line, in points; none for an empty piece.
std::optional<QRectF> underlineRect(const TextFrameBox& text, std::size_t line, std::int64_t from,
                                    std::int64_t length);

}  // namespace pelmora
