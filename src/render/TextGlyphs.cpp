/*
 * Turns glyphs of laid-out lines into outlines, colour pictures and underline rectangles,
 * converting layout units to points. glyphOutline keeps each glyph's path per thread, and
 * glyphFlatOutline builds its polygons from that path in a second per-thread cache. The first
 * cache empties itself once it is too full, while the second is emptied only by trimGlyphCaches,
 * and not while a GlyphCachePin lives on that thread.
 */
#include "render/TextGlyphs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QGlyphRun>
#include <QTransform>

namespace pelmora {
namespace {

// Fonts are compared by description, so separate QRawFont objects for one face and size share
// outlines. The pixel size belongs in the key because outlines are stored at that size.
struct FontKey {
    QString family;
    QString style;
    double pixelSize;
    int weight;
    int italic;
    bool operator==(const FontKey&) const = default;
};

struct FontKeyHash {
    std::size_t operator()(const FontKey& k) const {
        return qHash(k.family) ^ (qHash(k.style) * 31) ^ (qHash(k.pixelSize) * 131) ^
               std::size_t(k.weight * 7919 + k.italic);
    }
};

using Outlines = std::unordered_map<quint32, QPainterPath>;
using FlatOutlines = std::unordered_map<quint32, FlatOutline>;

FontKey keyOf(const QRawFont& font) {
    return FontKey{font.familyName(), font.styleName(), font.pixelSize(), font.weight(),
                   int(font.style())};
}

}  // namespace

// Subpaths under three points enclose no area and are dropped. Kept polygons of 5 and 4 points
// give starts {0, 5} and nine points. The bounds come from the unflattened path, dropped subpaths
// included.
FlatOutline flattenOutline(const QPainterPath& path) {
    FlatOutline flat;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        if (polygon.size() < 3) continue;
        flat.starts.push_back(flat.points.size());
        flat.points.insert(flat.points.end(), polygon.begin(), polygon.end());
    }
    flat.bounds = path.boundingRect();
    return flat;
}

namespace {
struct FlatCache {
    std::unordered_map<FontKey, FlatOutlines, FontKeyHash> fonts;
    // Glyphs across all fonts, so trimming need not walk the maps; it must be reset whenever they
    // are cleared.
    std::size_t count = 0;
    int pins = 0;
};
FlatCache& flatCache() {
    thread_local FlatCache cache;
    return cache;
}
}  // namespace

// At 8192 glyphs nothing happens; at 8193 everything goes, and with it every reference
// glyphFlatOutline gave out on this thread. If pinned, the cache keeps growing until a later call
// finds no pin.
void trimGlyphCaches() {
    FlatCache& cache = flatCache();
    if (cache.count > 8192 && cache.pins == 0) {
        cache.fonts.clear();
        cache.count = 0;
    }
}

GlyphCachePin::GlyphCachePin() {
    ++flatCache().pins;
}

// Must run on the thread that made the pin, since the counter is thread-local. Counting rather
// than flagging lets pins nest.
GlyphCachePin::~GlyphCachePin() {
    --flatCache().pins;
}

// Adding glyphs leaves earlier references valid, because unordered_map does not move its elements
// when it rehashes.
const FlatOutline& glyphFlatOutline(const QRawFont& font, quint32 glyph) {
    FlatCache& cache = flatCache();
    std::size_t& count = cache.count;
    FlatOutlines& outlines = cache.fonts[keyOf(font)];
    auto found = outlines.find(glyph);
    if (found == outlines.end()) {
        found = outlines.emplace(glyph, flattenOutline(glyphOutline(font, glyph))).first;
        ++count;
    }
    return found->second;
}

// Any later call on this thread may clear the cache, so use the reference before asking for
// another glyph.
const QPainterPath& glyphOutline(const QRawFont& font, quint32 glyph) {
    thread_local std::unordered_map<FontKey, Outlines, FontKeyHash> cache;
    thread_local std::size_t count = 0;
    // Bounded: a thread that draws many fonts starts over rather than growing.
    if (count > 8192) {
        cache.clear();
        count = 0;
    }
    // Looked up only after the possible clearing, which would leave this reference dangling.
    Outlines& outlines = cache[keyOf(font)];
    auto found = outlines.find(glyph);
    if (found == outlines.end()) {
        found = outlines.emplace(glyph, font.pathForGlyph(glyph)).first;
        ++count;
    }
    return found->second;
}

void addLineGlyphs(QPainterPath& out, const TextFrameBox& text, std::size_t line, std::int64_t from,
                   std::int64_t length) {
    const double k = 1 / text.frame.unitsPerPoint();
    const QPointF origin = text.lineOrigin(line);
    for (const TextFrame::GlyphRun& run : text.frame.glyphRuns(line, from, length)) {
        for (qsizetype g = 0; g < run.glyphs.size(); ++g) {
            const QPainterPath& outline = glyphOutline(run.font, run.glyphs[g]);
            if (outline.isEmpty()) continue;
            // Run positions are already in points; only the outline needs scaling by k. With k =
            // 0.125 and the pen at x = 30, an outline point at 80 lands at 40.
            const QPointF at = origin + run.positions[std::size_t(g)];
            out.addPath(QTransform(k, 0, 0, k, at.x(), at.y()).map(outline));
        }
    }
}

bool isColorGlyphFont(const QRawFont& font) {
    if (!font.isValid()) return false;
    // Colour bitmaps (CBDT, sbix) or colour layers (COLR).
    for (const char* table : {"CBDT", "sbix", "COLR"})
        if (!font.fontTable(table).isEmpty()) return true;
    return false;
}

void drawLineColorGlyphs(QPainter& painter, const TextFrameBox& text, std::size_t line,
                         std::int64_t from, std::int64_t length) {
    const double k = 1 / text.frame.unitsPerPoint();
    const QPointF origin = text.lineOrigin(line);
    for (const TextFrame::GlyphRun& run : text.frame.glyphRuns(line, from, length)) {
        if (!isColorGlyphFont(run.font)) continue;
        // The font's pictures are drawn upright at its own size, then placed with the
        // painter's transform (the raster engine draws bitmap glyphs untransformed only).
        const double ascent = run.font.ascent(), descent = run.font.descent();
        for (qsizetype g = 0; g < run.glyphs.size(); ++g) {
            const double advance = run.font.advancesForGlyphIndexes(QList<quint32>{run.glyphs[g]}).value(0).x();
            const double side = run.font.pixelSize();
            // Room for ink beyond the advance and the ascent. At pixel size 128, advance 150,
            // ascent 100 and descent 28, pad is 32 and the picture 214 by 192.
            const double pad = 0.25 * side;
            const QSize size(int(std::ceil(std::max(advance, side) + 2 * pad)),
                             int(std::ceil(ascent + descent + 2 * pad)));
            // Caps a glyph's picture at 64 MiB; a larger one is not drawn.
            if (size.isEmpty() || size.width() > 4096 || size.height() > 4096) continue;
            QImage picture(size, QImage::Format_ARGB32_Premultiplied);
            if (picture.isNull()) continue;
            picture.fill(Qt::transparent);
            {
                // A font of its own: the layout's copy has loaded outlines only, and gives
                // colour glyphs no picture.
                QRawFont own = run.font;
                // The size must differ for setPixelSize to take effect; a thousandth of a pixel
                // does not show.
                own.setPixelSize(run.font.pixelSize() + 1e-3);
                QGlyphRun one;
                one.setRawFont(own);
                one.setGlyphIndexes({run.glyphs[g]});
                one.setPositions({QPointF(0, 0)});
                // Destroyed at the end of the block, so painting has finished before the picture
                // is drawn.
                QPainter glyphPainter(&picture);
                glyphPainter.drawGlyphRun(QPointF(pad, pad + ascent), one);
            }
            const QPointF at = origin + run.positions[std::size_t(g)];
            // Takes the padding off again so the pen position falls on `at`. With pad 32, ascent
            // 100 and k = 0.125, the top lies 16.5 points above the baseline.
            const QRectF target(at.x() - pad * k, at.y() - (pad + ascent) * k, size.width() * k,
                                size.height() * k);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, picture);
            painter.restore();
        }
    }
}

// Unlike in the glyph functions, a negative length means no underline here, not the whole line.
std::optional<QRectF> underlineRect(const TextFrameBox& text, std::size_t line, std::int64_t from,
                                    std::int64_t length) {
    if (length <= 0) return std::nullopt;
    const std::vector<TextFrame::GlyphRun> runs = text.frame.glyphRuns(line, from, length);
    if (runs.empty()) return std::nullopt;
    const double k = 1 / text.frame.unitsPerPoint();
    const double x0 = text.frame.offsetForIndex(line, from);
    const double x1 = text.frame.offsetForIndex(line, from + length);
    const QPointF origin = text.lineOrigin(line);
    // The first run's font decides for the whole piece, so mixed fonts still get one straight
    // line.
    const double thickness = std::max(runs.front().font.lineThickness() * k, 0.0);
    const double position = runs.front().font.underlinePosition() * k;
    // In right-to-left text the end can lie left of the start: offsets 30 and 10 give a left edge
    // at 10 and a width of 20.
    return QRectF(origin.x() + std::min(x0, x1), origin.y() + position - thickness / 2,
                  std::abs(x1 - x0), thickness);
}

}  // namespace pelmora
