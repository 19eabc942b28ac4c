/*
 * Lays a text out in points and paints it into a bitmap through one painter scaled by s. render()
 * checks its numbers, derives s and the layout rectangle, and builds the TextFrameBox that the
 * drawing helpers share; it then hands over to the posed drawing or paints layer upon layer. Plain
 * colours go through the painter. A gradient or a word's fill takes a detour: the glyphs go into a
 * separate layer, the layer becomes a grey mask, and the fill is written through the mask into the
 * bitmap in pixels. Ranges are half-open UTF-16 ranges, cut to each line before they are measured.
 */
#include "render/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QPainterPath>
#include <QTransform>

#include "render/FillPainter.h"
#include "render/TextGlyphs.h"

namespace pelmora {

// Later words win over earlier ones: with 0..5 red and 3..8 filled, index 2 is red and index 4
// transparent. A word with neither fill nor colour leaves the colour found so far. Transparent
// tells the glyph drawing to leave the character to the word's own fill pass.
QColor TextFrameBox::colorAt(std::int64_t index) const {
    QColor color = foreground;
    for (const ActiveWord& word : words) {
        if (index < word.range.location || index >= word.range.end()) continue;
        if (word.fill)
            color = Qt::transparent;
        else if (word.color)
            color = toQColor(*word.color);
    }
    return color;
}

QPointF TextFrameBox::lineOrigin(std::size_t line) const {
    const TextLine& l = frame.lines()[line];
    return rect.topLeft() + l.origin;
}

namespace {

bool overlap(const TextLine& line, std::int64_t location, std::int64_t length, std::int64_t& a,
             std::int64_t& b) {
    a = std::max<std::int64_t>(location, line.start);
    b = std::min<std::int64_t>(location + length, line.start + line.length);
    return a < b;
}

// The line split where the character colours change, each piece with its colour.
template <class Visit>
void forEachColorPiece(const TextFrameBox& text, std::size_t line, Visit visit) {
    const TextLine& l = text.frame.lines()[line];
    const std::int64_t start = l.start, end = l.start + l.length;
    std::vector<std::int64_t> cuts{start, end};
    for (const ActiveWord& word : text.words)
        for (const std::int64_t edge : {word.range.location, word.range.end()})
            if (edge > start && edge < end) cuts.push_back(edge);
    std::sort(cuts.begin(), cuts.end());
    // Words that share an edge would otherwise yield a piece of length 0. An empty line shrinks to
    // a single cut and is not visited.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        visit(cuts[i], cuts[i + 1] - cuts[i], text.colorAt(cuts[i]));
}

// A layer the size of the bitmap, drawn in the same point space.
struct GlyphCanvas {
    // Must stay declared before `painter`: members are initialised in this order, and the painter
    // opens on this image. End the painter before moving the image out.
    QImage image;
    QPainter painter;
    explicit GlyphCanvas(QImage bitmap, double scale) : image(std::move(bitmap)), painter(&image) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
    }
};

QRectF scaledRect(const QRectF& r, double s) {
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

}  // namespace

void TextRasterizer::drawJoinedHighlight(QPainter& painter, const QRectF& rect, double radius,
                                         const QColor& color) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void TextRasterizer::drawHighlight(QPainter& painter, const TextFrameBox& text,
                                   const TextStyle& style, bool joined, const QColor& color,
                                   double unit) {
    const double u = unit * style.highlightPadding * style.size;
    const double radius = unit * style.highlightRadius * style.size;
    QRectF united;
    for (std::size_t i = 0; i < text.frame.lines().size(); ++i) {
        const TextLine& line = text.frame.lines()[i];
        // Trailing spaces get no background, so the box ends at the last visible character.
        const double width = line.width - line.trailingWhitespace;
        // Written as a negation so that a NaN width is skipped as well as a line of nothing but
        // spaces.
        if (!(width > 0)) continue;
        const QPointF origin = text.lineOrigin(i);
        // With u = 10 the box reaches 6 points past the text at the left and right, and 3.5 points
        // above the ascent and below the descent.
        const QRectF box(origin.x() - 0.6 * u, origin.y() - line.ascent - 0.35 * u, width + 1.2 * u,
                         line.ascent + line.descent + 0.7 * u);
        if (joined) {
            united = united.isNull() ? box : united.united(box);
        } else {
            drawJoinedHighlight(painter, box, std::min({box.width() / 2, box.height() / 2, radius}),
                                color);
        }
    }
    if (joined && !united.isEmpty()) {
        // Widened after the union, so a joined box reaches 0.95 x u past the widest line on each
        // side. The radius is capped afterwards, from the final size.
        united.adjust(-0.35 * u, 0, 0.35 * u, 0);
        drawJoinedHighlight(painter, united,
                            std::min({radius, united.height() / 2, united.width() / 2}), color);
    }
}

void TextRasterizer::strokeGlyphs(QPainter& painter, const TextFrameBox& text, const QColor& color,
                                  double lineWidth) {
    // The outlines of all lines go into one path and are stroked in one call, so a translucent
    // colour is not laid down twice where neighbouring strokes overlap.
    QPainterPath outlines;
    for (std::size_t i = 0; i < text.frame.lines().size(); ++i)
        addLineGlyphs(outlines, text, i, 0, -1);
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    painter.strokePath(outlines, pen);
}

std::optional<QImage> TextRasterizer::makeGrayMask(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QImage mask(image.size(), QImage::Format_Grayscale8);
    if (mask.isNull()) return std::nullopt;
    // The loop reads pixels as 32-bit QRgb, so other formats are converted first. Premultiplied
    // values already carry their alpha, which is why alpha is not read below.
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Over black, the premultiplied colour is the composite: its luminance is the mask.
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = in[x];
            // The weights add up to 256 and 128 rounds, so the result stays within a byte: white
            // gives (255 x 256 + 128) >> 8 = 255, and half-opaque white, stored as 128, gives 128.
            out[x] = uchar((qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29 + 128) >> 8);
        }
    }
    return mask;
}

void TextRasterizer::fillRangeGlyphs(QPainter& painter, const TextFrameBox& text,
                                     std::int64_t location, std::int64_t length) {
    QPainterPath glyphs;
    for (std::size_t i = 0; i < text.frame.lines().size(); ++i) {
        std::int64_t a, b;
        if (overlap(text.frame.lines()[i], location, length, a, b))
            addLineGlyphs(glyphs, text, i, a, b - a);
    }
    painter.fillPath(glyphs, Qt::white);
}

std::optional<QRectF> TextRasterizer::getRangeRect(const TextFrameBox& text, std::int64_t location,
                                                   std::int64_t length) {
    QRectF united;
    bool any = false;
    for (std::size_t i = 0; i < text.frame.lines().size(); ++i) {
        const TextLine& line = text.frame.lines()[i];
        std::int64_t a, b;
        if (!overlap(line, location, length, a, b)) continue;
        // b is exclusive, so its offset is the far edge of the last character. In right-to-left
        // text the offsets can come in falling order, hence the min and abs below.
        const double x0 = text.frame.offsetForIndex(i, a), x1 = text.frame.offsetForIndex(i, b);
        const QPointF origin = text.lineOrigin(i);
        const QRectF piece(origin.x() + std::min(x0, x1), origin.y() - line.ascent,
                           std::abs(x1 - x0), line.ascent + line.descent);
        united = any ? united.united(piece) : piece;
        any = true;
    }
    if (!any || !(united.width() > 0)) return std::nullopt;
    return united;
}

namespace {

// Rounded boxes behind the active words' pieces on each line; p = 0.12 x u.
void drawWordBoxes(QPainter& painter, const TextFrameBox& text, double p) {
    for (const ActiveWord& word : text.words) {
        if (!word.box) continue;
        const QColor color = toQColor(*word.box);
        for (std::size_t i = 0; i < text.frame.lines().size(); ++i) {
            const TextLine& line = text.frame.lines()[i];
            std::int64_t a, b;
            if (!overlap(line, word.range.location, word.range.length, a, b)) continue;
            const double x0 = text.frame.offsetForIndex(i, a);
            const double x1 = text.frame.offsetForIndex(i, b);
            const QPointF origin = text.lineOrigin(i);
            // For a size of 50, p is 6: the box reaches 6 points past the word at each side, 3
            // above and 3 below, with a radius of 7.2.
            const QRectF box(origin.x() + x0 - p, origin.y() - line.ascent - 0.5 * p,
                             x1 - x0 + 2 * p, line.ascent + line.descent + p);
            TextRasterizer::drawJoinedHighlight(painter, box, 1.2 * p, color);
        }
    }
}

// The frame's glyphs (and underlines) each in its character's colour.
void drawFrameGlyphs(QPainter& painter, const TextFrameBox& text, bool underline) {
    for (std::size_t i = 0; i < text.frame.lines().size(); ++i) {
        forEachColorPiece(text, i, [&](std::int64_t from, std::int64_t length, const QColor& c) {
            // Characters of a word with a fill arrive here transparent. They and their underline
            // are skipped, and the fill pass in render() paints the glyphs.
            if (c.alpha() == 0) return;
            QPainterPath glyphs;
            addLineGlyphs(glyphs, text, i, from, length);
            painter.fillPath(glyphs, c);
            drawLineColorGlyphs(painter, text, i, from, length);
            if (underline) {
                if (const std::optional<QRectF> bar = underlineRect(text, i, from, length))
                    painter.fillRect(*bar, c);
            }
        });
    }
}

}  // namespace

std::optional<QImage> TextRasterizer::render(
    const TextContent& content, std::optional<double> layoutWidth,
    const std::optional<ActiveWord>& activeWord, const std::vector<ActiveWord>& activeWords,
    bool joinedHighlight, const std::optional<std::vector<GlyphPoseFunction>>& poses,
    double pixelWidth, double pixelHeight, double scale, double padding) {
    const TextStyle& style = content.style;
    const std::optional<int> w = bitmapSide(pixelWidth), h = bitmapSide(pixelHeight);
    if (!w || !h) return std::nullopt;
    if (!std::isfinite(padding) || !std::isfinite(style.size)) return std::nullopt;
    if (layoutWidth && !std::isfinite(*layoutWidth)) return std::nullopt;
    // For 440 pixels, a padding of 20 and a layout width of 200, s = (440 - 40) / 200 = 2. The
    // lower limit of 1 keeps a zero width from dividing.
    double s = layoutWidth ? (pixelWidth - 2 * padding) / std::max(*layoutWidth, 1.0) : scale;
    if (!std::isfinite(s)) return std::nullopt;
    // Padding of more than half the width makes s negative; the floor keeps the divisions by s
    // below meaningful.
    s = std::max(s, 0.0001);
    const double margin = getPadding(style);
    if (!std::isfinite(margin)) return std::nullopt;

    std::optional<QImage> bitmap = makeBlankBitmap(*w, *h);
    if (!bitmap) return std::nullopt;

    const double p = padding / s;
    const double W = pixelWidth / s, H = pixelHeight / s;
    // Padding comes in pixels and is turned into points; the margin is in points already. The
    // height is at least 20000 points because the frame leaves out lines that do not fit: long
    // text runs past the bitmap's edge instead of losing lines.
    const QRectF layoutRect(margin + p, margin + p, std::max(W - 2 * margin - 2 * p, 1.0),
                            std::max(H - margin, 20000.0));

    const bool gradientFill = !std::holds_alternative<Fill::Color>(style.fill.value);
    // Under a gradient the foreground is set to white, so its glyphs give a mask of full strength.
    // The layout stays at scale 1, as the painter does the scaling.
    const AttributedText attributed = makeAttributedString(
        content, gradientFill ? std::optional<RGBA>(RGBA{1, 1, 1, 1}) : std::nullopt, 1);

    std::vector<ActiveWord> kept;
    const auto keep = [&](const ActiveWord& word) {
        // Checked against the text as set, whose length can differ from the content's:
        // upper-casing may lengthen it, and an empty text becomes a space.
        if (word.range.location >= 0 && word.range.end() <= attributed.text.size())
            kept.push_back(word);
    };
    for (const ActiveWord& word : activeWords) keep(word);
    // Added last, so that its colour wins in colorAt() where it overlaps one of the others.
    if (activeWord) keep(*activeWord);

    const TextFrame frame(attributed, layoutRect.size());
    // The box keeps a reference to `frame`, so the frame has to outlive it.
    const TextFrameBox text{frame, layoutRect, attributed.foreground, std::move(kept)};

    // The painter ends before the bitmap is handed out.
    const auto paint = [&](QPainter& painter) {
        if (poses) {
            drawPosedGlyphs(painter, text, attributed.text, style, *w, *h, gradientFill, 1, s,
                            text.words, joinedHighlight, *poses);
            return;
        }
        if (frame.lines().empty()) return;

        if (style.highlight)
            drawHighlight(painter, text, style, joinedHighlight, toQColor(*style.highlight), 1);
        drawWordBoxes(painter, text, 0.12 * style.size);
        // The pen is centred on the outline, so half of it falls inside the glyph. A strokeWidth
        // of 0.05 at size 40 gives a 4-point pen with 2 points outside; the fill painted next
        // covers the inner half.
        if (style.strokeColor && style.strokeWidth > 0)
            strokeGlyphs(painter, text, toQColor(*style.strokeColor),
                         2 * style.strokeWidth * style.size);

        const QRectF whole(0, 0, *w / s, *h / s);
        if (!gradientFill) {
            drawFrameGlyphs(painter, text, attributed.underline);
        } else {
            std::optional<QImage> glyphs = makeBlankBitmap(*w, *h);
            if (!glyphs) return;
            {
                GlyphCanvas layer(std::move(*glyphs), s);
                drawFrameGlyphs(layer.painter, text, attributed.underline);
                layer.painter.end();
                glyphs = std::move(layer.image);
            }
            const std::optional<QImage> mask = makeGrayMask(*glyphs);
            if (!mask) return;
            // Writes to the bitmap itself and not through the painter, so the rectangle has to be
            // in pixels. The gradient spans the whole bitmap, not the text's bounds.
            paintFillThroughMask(*bitmap, *mask, style.fill, scaledRect(whole, s));
        }

        for (const ActiveWord& word : text.words) {
            if (!word.fill) continue;
            const std::optional<QRectF> rect =
                getRangeRect(text, word.range.location, word.range.length);
            if (!rect) continue;
            std::optional<QImage> glyphs = makeBlankBitmap(*w, *h);
            if (!glyphs) continue;
            {
                GlyphCanvas layer(std::move(*glyphs), s);
                fillRangeGlyphs(layer.painter, text, word.range.location, word.range.length);
                layer.painter.end();
                glyphs = std::move(layer.image);
            }
            const std::optional<QImage> mask = makeGrayMask(*glyphs);
            if (!mask) continue;
            // The fill spans the word's own rectangle, so a gradient runs from one end of the word
            // to the other. A word on two lines takes the union of both pieces.
            paintFillThroughMask(*bitmap, *mask, *word.fill, scaledRect(*rect, s));
        }
    };
    {
        QPainter painter(&*bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(s, s);
        paint(painter);
    }
    return bitmap;
}

}  // namespace pelmora
