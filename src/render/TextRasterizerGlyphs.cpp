// The glyph-by-glyph drawing of an animated text.
//
// The poses count y upward (the motion code's space); the painter counts y downward. The two
// meet only here: slots hand out vectors turned up, and a sample's offset, displacement,
// rotation and shear are turned down when it is drawn (`sampleTransform`).

#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTransform>

#include "render/FillPainter.h"
#include "render/TextGlyphs.h"
#include "render/TextRasterizer.h"

namespace pelmora {
namespace {

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32 || u == 160;
}

bool isFinitePose(const GlyphPose& p) {
    return std::isfinite(p.alpha) && std::isfinite(p.offset.dx) && std::isfinite(p.offset.dy) &&
           std::isfinite(p.scale) && std::isfinite(p.stretch.width) &&
           std::isfinite(p.stretch.height) && std::isfinite(p.rotation) && std::isfinite(p.skew) &&
           std::isfinite(p.blur);
}

// Where one sample of a glyph stands, from the glyph's outline (layout units) to points.
QTransform sampleTransform(const PlacedGlyph& g, const GlyphSample& s, double u) {
    const GlyphPose& pose = s.pose;
    QTransform t;
    t.translate(g.origin.x() + g.center.x() + u * pose.offset.dx + s.dx,
                g.origin.y() + g.center.y() - u * pose.offset.dy - s.dy);
    t.rotateRadians(-pose.rotation);
    if (pose.skew != 0) t = QTransform(1, 0, -pose.skew, 1, 0, 0) * t;
    t.scale(pose.scale * pose.stretch.width, pose.scale * pose.stretch.height);
    t.translate(-g.center.x(), -g.center.y());
    t.scale(g.fontScale, g.fontScale);
    return t;
}

// The outline a sample draws: the substitute's glyph when the font maps all of it, else the
// laid-out glyph.
const QPainterPath& sampleOutline(const PlacedGlyph& g, const GlyphPose& pose) {
    if (pose.substitute && !pose.substitute->empty()) {
        const QList<quint32> mapped =
            g.font->glyphIndexesForString(QString::fromStdString(*pose.substitute));
        const bool all = !mapped.isEmpty() && std::all_of(mapped.begin(), mapped.end(),
                                                          [](quint32 i) { return i != 0; });
        if (all) return glyphOutline(*g.font, mapped.front());
    }
    return glyphOutline(*g.font, g.glyph);
}

enum class Paint { fill, stroke };

// Draws the samples of one glyph at alpha / (number of samples).
void drawSamples(QPainter& painter, const PlacedGlyph& g, const std::vector<GlyphSample>& samples,
                 double u, Paint paint, const QColor& color, double lineWidth) {
    if (samples.empty()) return;
    const QTransform base = painter.transform();
    const double share = 1.0 / double(samples.size());
    for (const GlyphSample& s : samples) {
        if (!(s.pose.alpha > 0.001) || !isFinitePose(s.pose) || !std::isfinite(s.dx) ||
            !std::isfinite(s.dy))
            continue;
        const QPainterPath& outline = sampleOutline(g, s.pose);
        if (outline.isEmpty()) continue;
        if (s.pose.lineMask) {
            painter.setTransform(base);
            painter.setClipRect(g.lineRect);
        }
        painter.setTransform(sampleTransform(g, s, u) * base);
        painter.setOpacity(std::min(s.pose.alpha, 1.0) * share);
        if (paint == Paint::fill) {
            painter.fillPath(outline, color);
        } else {
            // The pen is drawn in the outline's layout units.
            painter.strokePath(outline, QPen(color, lineWidth / g.fontScale, Qt::SolidLine,
                                             Qt::FlatCap, Qt::RoundJoin));
        }
        if (s.pose.lineMask) painter.setClipping(false);
    }
    painter.setTransform(base);
    painter.setOpacity(1);
}

// A layer of the bitmap's size in point space whose drawing adds up (plus-lighter).
struct PlusLayer {
    QImage image;
    QPainter painter;
    PlusLayer(QImage bitmap, double scale) : image(std::move(bitmap)), painter(&image) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    }
    QImage finish() {
        painter.end();
        return std::move(image);
    }
};

void compositeOver(QPainter& target, const QImage& layer) {
    target.save();
    target.resetTransform();
    target.setOpacity(1);
    target.drawImage(0, 0, layer);
    target.restore();
}

// The bitmap clipped to the grey mask and painted with the fill over `rect`.
void paintFillThroughMask(QPainter& target, const QImage& drawn, const Fill& fill,
                          const QRectF& rect, double scale) {
    const std::optional<QImage> mask = TextRasterizer::makeGrayMask(drawn);
    if (!mask) return;
    std::optional<QImage> blank = makeBlankBitmap(mask->width(), mask->height());
    if (!blank) return;
    QImage layer = std::move(*blank);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paintFill(p, fill, rect);
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0,
                    QImage(mask->constBits(), mask->width(), mask->height(), mask->bytesPerLine(),
                           QImage::Format_Alpha8));
    }
    compositeOver(target, layer);
}

}  // namespace

GlyphPlacement TextRasterizer::placeGlyphs(const TextFrameBox& text, const QString& string,
                                           double u) {
    GlyphPlacement out;
    // Words: maximal runs of non-blank units.
    std::vector<int> wordOf(static_cast<std::size_t>(string.size()), -1);
    int wordCount = 0;
    for (qsizetype i = 0; i < string.size(); ++i) {
        if (isBlank(string[i])) continue;
        if (i == 0 || isBlank(string[i - 1])) ++wordCount;
        wordOf[std::size_t(i)] = wordCount - 1;
    }

    std::vector<std::size_t> fontOf;
    const QRectF& frameRect = text.rect;
    const double k = 1 / text.frame.unitsPerPoint();
    const int lineCount = int(text.frame.lines().size());
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, string);
    for (int li = 0; li < lineCount; ++li) {
        const TextLine& line = text.frame.lines()[std::size_t(li)];
        const QPointF origin = text.lineOrigin(std::size_t(li));
        const QRectF lineRect(frameRect.left() - 2 * u, origin.y() - line.ascent - 0.08 * u,
                              frameRect.width() + 4 * u, line.ascent + line.descent + 0.16 * u);
        const qsizetype lineEnd = std::min<qsizetype>(line.start + line.length, string.size());
        clusters.setPosition(line.start);
        qsizetype a = line.start;
        while (a < lineEnd) {
            qsizetype b = clusters.toNextBoundary();
            if (b < 0 || b > lineEnd) b = lineEnd;
            if (b <= a) break;
            const int word = wordOf[std::size_t(a)];
            if (word >= 0) {
                const QColor color = text.colorAt(a);
                for (const TextFrame::GlyphRun& run :
                     text.frame.glyphRuns(std::size_t(li), a, b - a)) {
                    if (out.fonts.empty() || !(out.fonts.back() == run.font))
                        out.fonts.push_back(run.font);
                    for (qsizetype g = 0; g < run.glyphs.size(); ++g) {
                        PlacedGlyph placed;
                        placed.glyph = run.glyphs[g];
                        placed.fontScale = k;
                        placed.origin = origin + run.positions[std::size_t(g)];
                        const QRectF bounds = glyphOutline(run.font, placed.glyph).boundingRect();
                        placed.center = QPointF(bounds.center().x() * k, bounds.center().y() * k);
                        placed.color = color;
                        placed.lineRect = lineRect;
                        placed.unit = a;
                        placed.slot.word = word;
                        placed.slot.line = li;
                        out.glyphs.push_back(placed);
                        fontOf.push_back(out.fonts.size() - 1);
                    }
                }
            }
            a = b;
        }
    }

    const int count = int(out.glyphs.size());
    std::vector<QPointF> wordSum(static_cast<std::size_t>(wordCount));
    std::vector<QPointF> lineSum(static_cast<std::size_t>(lineCount));
    std::vector<int> wordN(static_cast<std::size_t>(wordCount));
    std::vector<int> lineN(static_cast<std::size_t>(lineCount));
    for (int i = 0; i < count; ++i) {
        PlacedGlyph& g = out.glyphs[std::size_t(i)];
        g.font = &out.fonts[fontOf[std::size_t(i)]];
        g.slot.index = i;
        g.slot.count = count;
        g.slot.wordCount = wordCount;
        g.slot.lineCount = lineCount;
        const QPointF centre = g.origin + g.center;
        wordSum[std::size_t(g.slot.word)] += centre;
        ++wordN[std::size_t(g.slot.word)];
        lineSum[std::size_t(g.slot.line)] += centre;
        ++lineN[std::size_t(g.slot.line)];
    }
    for (PlacedGlyph& g : out.glyphs) {
        if (!(u > 0)) continue;
        const QPointF centre = g.origin + g.center;
        const QPointF fromWord =
            centre - wordSum[std::size_t(g.slot.word)] / wordN[std::size_t(g.slot.word)];
        const QPointF fromLine =
            centre - lineSum[std::size_t(g.slot.line)] / lineN[std::size_t(g.slot.line)];
        // Turned up: the slots count y upward like the poses.
        g.slot.fromWord = {fromWord.x() / u, -fromWord.y() / u};
        g.slot.fromLine = {fromLine.x() / u, -fromLine.y() / u};
    }
    return out;
}

std::vector<GlyphSample> TextRasterizer::makeGlyphSamples(
    std::size_t i, const std::vector<GlyphPose>& firstPoses,
    const std::vector<std::vector<GlyphPose>>& allPoses, double u) {
    std::vector<GlyphSample> samples;
    if (i >= firstPoses.size()) return samples;
    const GlyphPose& p0 = firstPoses[i];
    bool moves = false;
    if (allPoses.size() >= 2) {
        for (std::size_t j = 1; j < allPoses.size() && !moves; ++j) {
            if (i >= allPoses[j].size()) continue;
            const GlyphPose& p = allPoses[j][i];
            moves = u * std::abs(p.offset.dx - p0.offset.dx) > 0.6 ||
                    u * std::abs(p.offset.dy - p0.offset.dy) > 0.6 ||
                    std::abs(p.scale - p0.scale) > 0.01 ||
                    std::abs(p.rotation - p0.rotation) > 0.01 ||
                    std::abs(p.stretch.height - p0.stretch.height) > 0.01 ||
                    std::abs(p.stretch.width - p0.stretch.width) > 0.01;
        }
    }
    std::vector<const GlyphPose*> taken;
    if (moves) {
        for (const std::vector<GlyphPose>& instant : allPoses)
            if (i < instant.size()) taken.push_back(&instant[i]);
    } else {
        taken.push_back(&p0);
    }
    const double radius = u * p0.blur;
    if (radius > 0.6 && std::isfinite(radius)) {
        const std::size_t poses = taken.size();
        const int n = poses == 1 ? 16 : poses >= 9 ? 3 : int(24 / poses);
        samples.reserve(poses * std::size_t(n));
        for (std::size_t j = 0; j < poses; ++j) {
            for (int c = 0; c < n; ++c) {
                const double angle = double(j) * 0.7 + c * 2.39996;
                const double r = radius * std::sqrt((c + 0.5) / n);
                samples.push_back({*taken[j], r * std::cos(angle), r * std::sin(angle)});
            }
        }
    } else {
        for (const GlyphPose* pose : taken) samples.push_back({*pose, 0, 0});
    }
    return samples;
}

void TextRasterizer::fillPosedGlyph(QPainter& painter, const PlacedGlyph& glyph,
                                    const std::vector<GlyphSample>& samples, const QColor& color,
                                    double u) {
    drawSamples(painter, glyph, samples, u, Paint::fill, color, 0);
}

void TextRasterizer::fillPosedGlyphsWhite(QPainter& painter, const GlyphPlacement& placement,
                                          const std::vector<std::vector<GlyphSample>>& samples,
                                          double u) {
    for (std::size_t i = 0; i < placement.glyphs.size() && i < samples.size(); ++i)
        drawSamples(painter, placement.glyphs[i], samples[i], u, Paint::fill, Qt::white, 0);
}

void TextRasterizer::fillPosedGlyphs(QPainter& painter, const GlyphPlacement& placement,
                                     const std::vector<std::vector<GlyphSample>>& samples,
                                     double u) {
    for (std::size_t i = 0; i < placement.glyphs.size() && i < samples.size(); ++i) {
        if (samples[i].empty()) continue;
        const std::optional<RGBA>& own = samples[i].front().pose.color;
        const QColor color = own ? toQColor(*own) : placement.glyphs[i].color;
        if (color.alpha() == 0) continue;
        drawSamples(painter, placement.glyphs[i], samples[i], u, Paint::fill, color, 0);
    }
}

void TextRasterizer::drawPosedGlyphs(QPainter& painter, const TextFrameBox& text,
                                     const QString& string, const TextStyle& style, int pixelWidth,
                                     int pixelHeight, bool fillIsGradient, double unit,
                                     double scale, const std::vector<ActiveWord>& activeWords,
                                     bool joinedHighlight,
                                     const std::vector<GlyphPoseFunction>& poses) {
    const double u = unit * style.size;
    if (poses.empty() || !std::isfinite(u)) return;
    const GlyphPlacement placement = placeGlyphs(text, string, u);
    if (placement.glyphs.empty()) return;

    std::vector<std::vector<GlyphPose>> table(poses.size());
    for (std::size_t j = 0; j < poses.size(); ++j) {
        table[j].reserve(placement.glyphs.size());
        for (const PlacedGlyph& g : placement.glyphs) table[j].push_back(poses[j](g.slot));
    }
    double peak = 0;
    for (const GlyphPose& p : table[0])
        if (std::isfinite(p.alpha)) peak = std::max(peak, p.alpha);
    if (!(peak > 0.001)) return;

    const bool boxes = std::any_of(activeWords.begin(), activeWords.end(),
                                   [](const ActiveWord& w) { return w.box.has_value(); });
    if (style.highlight || boxes) {
        painter.setOpacity(std::min(peak, 1.0));
        if (style.highlight)
            drawHighlight(painter, text, style, joinedHighlight, toQColor(*style.highlight), unit);
        const double p = 0.12 * u;
        for (const ActiveWord& word : activeWords) {
            if (!word.box) continue;
            for (std::size_t li = 0; li < text.frame.lines().size(); ++li) {
                const TextLine& line = text.frame.lines()[li];
                const std::int64_t a = std::max<std::int64_t>(word.range.location, line.start);
                const std::int64_t b =
                    std::min<std::int64_t>(word.range.end(), line.start + line.length);
                if (a >= b) continue;
                const double x0 = text.frame.offsetForIndex(li, a),
                             x1 = text.frame.offsetForIndex(li, b);
                const QPointF origin = text.lineOrigin(li);
                drawJoinedHighlight(painter,
                                    QRectF(origin.x() + x0 - p, origin.y() - line.ascent - 0.5 * p,
                                           x1 - x0 + 2 * p, line.ascent + line.descent + p),
                                    1.2 * p, toQColor(*word.box));
            }
        }
        painter.setOpacity(1);
    }

    std::vector<std::vector<GlyphSample>> samples(placement.glyphs.size());
    for (std::size_t i = 0; i < placement.glyphs.size(); ++i)
        samples[i] = makeGlyphSamples(i, table[0], table, u);

    if (style.strokeColor && style.strokeWidth > 0) {
        std::optional<QImage> blank = makeBlankBitmap(pixelWidth, pixelHeight);
        if (blank) {
            PlusLayer layer(std::move(*blank), scale);
            const QColor color = toQColor(*style.strokeColor);
            for (std::size_t i = 0; i < placement.glyphs.size(); ++i)
                drawSamples(layer.painter, placement.glyphs[i], samples[i], u, Paint::stroke, color,
                            2 * u * style.strokeWidth);
            compositeOver(painter, layer.finish());
        }
    }

    const QRectF whole(0, 0, pixelWidth / scale, pixelHeight / scale);
    if (!fillIsGradient) {
        std::optional<QImage> blank = makeBlankBitmap(pixelWidth, pixelHeight);
        if (blank) {
            PlusLayer layer(std::move(*blank), scale);
            fillPosedGlyphs(layer.painter, placement, samples, u);
            compositeOver(painter, layer.finish());
        }
    } else if (std::optional<QImage> blank = makeBlankBitmap(pixelWidth, pixelHeight)) {
        PlusLayer layer(std::move(*blank), scale);
        fillPosedGlyphsWhite(layer.painter, placement, samples, u);
        paintFillThroughMask(painter, layer.finish(), style.fill, whole, scale);
    }

    for (const ActiveWord& word : activeWords) {
        if (!word.fill) continue;
        const std::optional<QRectF> rect =
            getRangeRect(text, word.range.location, word.range.length);
        if (!rect) continue;
        std::optional<QImage> blank = makeBlankBitmap(pixelWidth, pixelHeight);
        if (!blank) continue;
        PlusLayer layer(std::move(*blank), scale);
        for (std::size_t i = 0; i < placement.glyphs.size(); ++i) {
            const PlacedGlyph& g = placement.glyphs[i];
            if (g.unit >= word.range.location && g.unit < word.range.end())
                fillPosedGlyph(layer.painter, g, samples[i], Qt::white, u);
        }
        paintFillThroughMask(painter, layer.finish(), *word.fill, *rect, scale);
    }
}

}  // namespace pelmora
