// The glyph-by-glyph drawing of an animated text.
//
// The poses count y upward (the motion code's space); the painter counts y downward. The two
// meet only here: slots hand out vectors turned up, and a sample's offset, displacement,
// rotation and shear are turned down when it is drawn (`sampleTransform`).

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextBoundaryFinder>
#include <QTransform>
#include <opencv2/core/utility.hpp>

#include "render/CoverageRaster.h"
#include "render/CoverageRecord.h"
#include "render/FillPainter.h"
#include "render/TextGlyphs.h"
#include "render/TextRasterizer.h"

namespace pelmora {
namespace {

// Tab, line feed, carriage return, space and no-break space. A no-break space therefore separates
// two words for the animation, although lines do not break there.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32 || u == 160;
}

// isDrawn() drops a sample with any infinite or NaN value, which keeps such values out of the
// transforms and out of the pixel boxes computed from them.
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
    // Qt applies the call made last to the points first. Read from the bottom: layout units become
    // points, the glyph's centre moves to zero, then come scale, skew, rotation and the move into
    // place, so a glyph turns and grows about its centre. Offsets count in u, while s.dx and s.dy
    // are points already: an offset.dy of 0.5 with u = 40 lifts the glyph by 20 points.
    t.translate(g.origin.x() + g.center.x() + u * pose.offset.dx + s.dx,
                g.origin.y() + g.center.y() - u * pose.offset.dy - s.dy);
    t.rotateRadians(-pose.rotation);
    // Multiplied from the left so that the skew acts before the rotation, like the calls around
    // it. A skew of 0.2 moves a point 10 units above the centre 2 units to the right.
    if (pose.skew != 0) t = QTransform(1, 0, -pose.skew, 1, 0, 0) * t;
    t.scale(pose.scale * pose.stretch.width, pose.scale * pose.stretch.height);
    t.translate(-g.center.x(), -g.center.y());
    t.scale(g.fontScale, g.fontScale);
    return t;
}

// The glyph a sample draws: the substitute's glyph when the font maps all of it, else the
// laid-out glyph.
quint32 sampleGlyph(const PlacedGlyph& g, const GlyphPose& pose) {
    if (pose.substitute && !pose.substitute->empty()) {
        const QList<quint32> mapped =
            g.font->glyphIndexesForString(QString::fromStdString(*pose.substitute));
        // Glyph index 0 is the font's missing glyph. One unmapped character rejects the whole
        // substitute; when all are mapped, the first glyph stands for it.
        const bool all = !mapped.isEmpty() && std::all_of(mapped.begin(), mapped.end(),
                                                          [](quint32 i) { return i != 0; });
        if (all) return mapped.front();
    }
    return g.glyph;
}

enum class Paint { fill, stroke };

// The shape a glyph is painted with: its outline, or the outline of its stroke (the pen in the
// outline's layout units, so that it scales with the glyph like the fill). A stroke's shape is
// made into `made`; a fill's is the cached outline.
const FlatOutline* glyphShape(const PlacedGlyph& g, quint32 glyph, Paint paint, double lineWidth,
                              std::deque<FlatOutline>& made) {
    if (paint == Paint::fill) return &glyphFlatOutline(*g.font, glyph);
    QPainterPathStroker stroker;
    // A pen of 4 points at a fontScale of 0.5 is 8 layout units wide, and the sample's transform
    // brings it back to 4 points.
    stroker.setWidth(lineWidth / g.fontScale);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::FlatCap);
    // A deque does not move its elements when it grows at the end, so the pointers returned for
    // earlier shapes stay valid.
    made.push_back(flattenOutline(stroker.createStroke(glyphOutline(*g.font, glyph))));
    return &made.back();
}

// A sample's shape in pixels, in the thread's point buffer.
const std::vector<QPointF>& placeSample(const QTransform& t, const FlatOutline& shape) {
    // The next call on the same thread overwrites this buffer, so the returned reference must be
    // used up before then. The buffer keeps its capacity from one sample to the next.
    thread_local std::vector<QPointF> points;
    points.resize(shape.points.size());
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(),
                 dy = t.dy();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF& p = shape.points[i];
        points[i] = QPointF(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy);
    }
    return points;
}

void addPolygons(CoverageRaster& raster, const std::vector<QPointF>& points,
                 const FlatOutline& shape) {
    // `starts` holds the first point of each polygon, and the last polygon runs to the end: starts
    // {0, 4} with 10 points give 0..3 and 4..9. `points` must match the shape's points one for
    // one.
    for (std::size_t p = 0; p < shape.starts.size(); ++p) {
        const std::size_t from = shape.starts[p];
        const std::size_t to = p + 1 < shape.starts.size() ? shape.starts[p + 1] : points.size();
        raster.addPolygon(points.data() + from, to - from);
    }
}

// A NaN alpha fails the comparison too. A sample that is not drawn keeps its place in the list
// with a null shape.
bool isDrawn(const GlyphSample& s) {
    return s.pose.alpha > 0.001 && isFinitePose(s.pose) && std::isfinite(s.dx) &&
           std::isfinite(s.dy);
}

// A glyph to draw: its samples in its colour.
struct GlyphDraw {
    // Neither pointer is owned: the glyph and its samples must live until drawGlyphs() returns.
    const PlacedGlyph* glyph;
    const std::vector<GlyphSample>* samples;
    QColor color;
};

// Sweeps the coverage of one glyph's samples (shapes[i] for sample i, null when it is not
// drawn) into `out`, each at alpha / (number of samples): all samples accumulate in one
// coverage pass, weighted by their opacities, so where copies coincide their alphas add up.
// Samples clipped to their line go one pass each.
void sweepSamples(const PlacedGlyph& g, const std::vector<GlyphSample>& samples,
                  const FlatOutline* const* shapes, double u, const QTransform& base,
                  const QRect& bitmap, CoverageRecord& out) {
    // Records are reused from drawing to drawing. Without this, a glyph that returns early would
    // be painted with the coverage of an earlier one.
    out.clear();
    if (samples.empty()) return;
    // Samples that are not drawn count as well, so a glyph visible in half of its samples comes
    // out at half strength. With 16 samples at alpha 1 each adds 1/16, and where all coincide the
    // sum is 1.
    const double share = 1.0 / double(samples.size());
    // One sample with a line mask sends all samples of the glyph down the slower route below.
    const bool masked = std::any_of(samples.begin(), samples.end(),
                                    [](const GlyphSample& s) { return s.pose.lineMask; });
    if (!masked) {
        QRect box;
        thread_local std::vector<QTransform> transforms;
        transforms.clear();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Added before the skip, so that transforms[i] belongs to sample i even when earlier
            // samples have no shape.
            transforms.emplace_back();
            if (!shapes[i] || shapes[i]->points.empty()) continue;
            transforms.back() = sampleTransform(g, samples[i], u) * base;
            box |= transforms.back().mapRect(shapes[i]->bounds).toAlignedRect();
        }
        // Room for the antialiased edges, cut to the bitmap so that no coverage falls outside it.
        box = box.adjusted(-1, -1, 2, 2).intersected(bitmap);
        if (box.isEmpty()) return;
        CoverageRaster raster(box);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!shapes[i] || shapes[i]->points.empty()) continue;
            raster.setWeight(float(std::min(samples[i].pose.alpha, 1.0) * share));
            addPolygons(raster, placeSample(transforms[i], *shapes[i]), *shapes[i]);
        }
        // The opacities are in the weights already, so the pass itself has opacity 1.
        out.beginPass(1);
        raster.sweep(out);
        return;
    }
    // Clipped to the line: each sample by itself.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!shapes[i] || shapes[i]->points.empty()) continue;
        const GlyphSample& s = samples[i];
        const QTransform t = sampleTransform(g, s, u) * base;
        QRect box = t.mapRect(shapes[i]->bounds).toAlignedRect().adjusted(-1, -1, 2, 2);
        box = box.intersected(bitmap);
        // The line's rectangle goes through the painter's transform alone, without the pose. The
        // window stays put while the glyph slides through it, and its edges lie on whole pixels.
        if (s.pose.lineMask) box = box.intersected(base.mapRect(g.lineRect).toRect());
        if (box.isEmpty()) continue;
        CoverageRaster raster(box);
        addPolygons(raster, placeSample(t, *shapes[i]), *shapes[i]);
        // Here the opacity belongs to the pass, as each pass holds a single sample.
        out.beginPass(std::min(s.pose.alpha, 1.0) * share);
        raster.sweep(out);
    }
}

// Runs fn(i) for i in 0...count - 1, on OpenCV's threads when `parallel`: `count` pieces of
// work in any order.
template <class Fn>
void forEach(int count, bool parallel, const Fn& fn) {
    // Runs in order on the calling thread when there is nothing to share out. Since the pool may
    // take the pieces in any order, fn(i) must not write what another piece uses.
    if (!parallel || count <= 1 || cv::getNumThreads() <= 1) {
        for (int i = 0; i < count; ++i) fn(i);
        return;
    }
    // One pointer captured, so the std::function the pool takes needs no storage of its own.
    const Fn* f = &fn;
    // Passing `count` as the number of stripes asks for one stripe per piece, so uneven pieces can
    // spread over the threads.
    cv::parallel_for_(
        cv::Range(0, count),
        [f](const cv::Range& range) {
            for (int i = range.start; i < range.end; ++i) (*f)(i);
        },
        count);
}

// Draws glyphs' samples added into the painter's bitmap (plus-lighter), glyph after glyph:
// select(i) for i in 0...count - 1 answers a GlyphDraw, or none to leave glyph i out. The
// glyphs are swept on several threads; their coverage is then painted in bands of rows, each
// band taking the glyphs in order, so every pixel takes the same steps as when one glyph is
// painted after another.
template <class Select>
void drawGlyphs(QPainter& painter, std::size_t count, const Select& select, double u, Paint paint,
                double lineWidth) {
    auto* target = dynamic_cast<QImage*>(painter.device());
    // On any other device or pixel format nothing is drawn and nothing is reported.
    if (!target || target->format() != QImage::Format_ARGB32_Premultiplied) return;
    // The transform is all that is taken from the painter. Coverage is written straight to the
    // pixels, so the painter's opacity, clip and composition mode have no effect on these glyphs.
    const QTransform base = painter.transform();
    const QRect bitmap = target->rect();

    // Kept per thread across drawings; a drawing that runs while another waits on this thread
    // takes its own.
    struct Scratch {
        std::vector<GlyphDraw> draws;
        std::vector<const FlatOutline*> shapes;  // every sample's shape, glyph after glyph
        std::vector<std::size_t> firstShape;     // each glyph's first in `shapes`
        std::vector<std::array<float, 4>> colours;
        // Grows but does not shrink, so its entries are reused. Entries beyond the current number
        // of draws are left from earlier drawings and must not be read.
        std::vector<CoverageRecord> records;
        std::deque<FlatOutline> made;  // the shapes made for this drawing (strokes, substitutes)
        bool busy = false;
    };
    thread_local Scratch reused;
    std::optional<Scratch> nested;
    // The worker lambdas reach the scratch through this local reference. Naming the thread_local
    // inside them would give each worker its own empty one.
    Scratch& scratch = reused.busy ? nested.emplace() : reused;
    scratch.busy = true;
    struct Release {
        Scratch& s;
        // Clears the mark on every way out, the early returns below included; otherwise later
        // drawings on this thread would keep allocating a scratch of their own.
        ~Release() { s.busy = false; }
    } release{scratch};

    std::vector<GlyphDraw>& draws = scratch.draws;
    draws.clear();
    for (std::size_t i = 0; i < count; ++i)
        if (const std::optional<GlyphDraw> d = select(i)) draws.push_back(*d);
    if (draws.empty()) return;

    // The shapes first, on this thread: the outline caches are this thread's.
    const GlyphCachePin pin;
    std::deque<FlatOutline>& made = scratch.made;
    // Frees shapes that the last drawing's pointers referred to, so `shapes` has to be emptied
    // along with it.
    made.clear();
    scratch.shapes.clear();
    scratch.firstShape.clear();
    scratch.colours.clear();
    for (const GlyphDraw& d : draws) {
        const PlacedGlyph& g = *d.glyph;
        // An index and not a pointer, because `shapes` may still be reallocated as further glyphs
        // are added.
        scratch.firstShape.push_back(scratch.shapes.size());
        const QColor& c = d.color;
        // Premultiplied like the bitmap: red at half alpha becomes {0.5, 0, 0, 0.5}.
        scratch.colours.push_back({float(c.redF() * c.alphaF()), float(c.greenF() * c.alphaF()),
                                   float(c.blueF() * c.alphaF()), float(c.alphaF())});
        // Samples that show the laid-out glyph share one shape, so a stroke outline is built once
        // for a glyph and not once for each of its blurred copies.
        const FlatOutline* own = nullptr;
        for (const GlyphSample& s : *d.samples) {
            const FlatOutline* shape = nullptr;
            if (isDrawn(s)) {
                const quint32 glyph = sampleGlyph(g, s.pose);
                if (glyph != g.glyph) {
                    shape = glyphShape(g, glyph, paint, lineWidth, made);
                } else {
                    if (!own) own = glyphShape(g, glyph, paint, lineWidth, made);
                    shape = own;
                }
            }
            // Null is stored too: sample i of a glyph must sit at its first index plus i.
            scratch.shapes.push_back(shape);
        }
    }
    // Sized before the threads start, since resizing while they write would move the records under
    // them.
    if (scratch.records.size() < draws.size()) scratch.records.resize(draws.size());

    // A few samples cost less than waking the threads.
    const bool parallel = scratch.shapes.size() >= 16;
    forEach(int(draws.size()), parallel, [&](int i) {
        const GlyphDraw& d = draws[std::size_t(i)];
        sweepSamples(*d.glyph, *d.samples,
                     scratch.shapes.data() + scratch.firstShape[std::size_t(i)], u, base, bitmap,
                     scratch.records[std::size_t(i)]);
    });

    int top = INT_MAX, bottom = INT_MIN;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        top = std::min(top, scratch.records[i].top());
        bottom = std::max(bottom, scratch.records[i].bottom());
    }
    // No glyph left any coverage, for example because all of them lie outside the bitmap.
    if (bottom <= top) return;
    // Called once before the bands start: bits() may detach shared image data, which must not
    // happen while several threads hold the address.
    uchar* bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    // Bands of at least 16 rows, a few per thread so that uneven ones even out.
    const int bands = parallel ? std::clamp((bottom - top) / 16, 1, 4 * cv::getNumThreads()) : 1;
    forEach(bands, parallel, [&](int b) {
        // One band ends where the next begins, so each row belongs to exactly one band and no two
        // threads write the same pixel. 100 rows in 6 bands split at 16, 33, 50, 66 and 83. The
        // 64-bit product cannot overflow.
        const int from = top + int(std::int64_t(bottom - top) * b / bands);
        const int to = top + int(std::int64_t(bottom - top) * (b + 1) / bands);
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const float* rgba = scratch.colours[i].data();
            scratch.records[i].replay(from, to, [&](double opacity) {
                return CoverageRaster::SolidPaint(bits, stride, rgba, opacity,
                                                  CoverageRaster::Blend::plus);
            });
        }
    });
}

// Clear frame-sized scratch bitmaps kept per thread, so a warm drawing allocates no layers.
// Slot 0 holds the layer being drawn, slot 1 the paint drawn through its mask.
QImage* scratchLayer(int slot, int width, int height) {
    // The bitmap belongs to the thread, and the next request for the same slot clears it. A caller
    // must have composited one layer before it asks for the next.
    thread_local QImage layers[2];
    QImage& layer = layers[slot];
    if (layer.width() != width || layer.height() != height) {
        std::optional<QImage> blank = makeBlankBitmap(width, height);
        if (!blank) return nullptr;
        layer = std::move(*blank);
        return &layer;
    }
    layer.fill(Qt::transparent);
    return &layer;
}

// A layer of the bitmap's size in point space whose drawing adds up (plus-lighter).
struct PlusLayer {
    // Borrowed from the scratch layers, and declared before the painter that opens on it.
    QImage& image;
    QPainter painter;
    PlusLayer(QImage& bitmap, double scale) : image(bitmap), painter(&image) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    }
    // Ends the painter before the image is read. Nothing can be drawn into the layer afterwards.
    const QImage& finish() {
        painter.end();
        return image;
    }
};

void compositeOver(QPainter& target, const QImage& layer) {
    target.save();
    // The layer is in pixels already. Under the painter's scale of 2, say, it would come out at
    // twice its size.
    target.resetTransform();
    target.setOpacity(1);
    target.drawImage(0, 0, layer);
    target.restore();
}

// The bitmap clipped to the grey mask and painted with the fill over `rect` (points).
void paintFillThroughMask(QPainter& target, const QImage& drawn, const Fill& fill,
                          const QRectF& rect, double scale) {
    // The mask is made from what the layer holds, and the fill is written to the target's bitmap
    // directly. The painter's transform plays no part there, so the rectangle is scaled by hand:
    // 100 x 20 points at scale 2 become 200 x 40 pixels.
    const std::optional<QImage> mask = TextRasterizer::makeGrayMask(drawn);
    auto* bitmap = dynamic_cast<QImage*>(target.device());
    if (!mask || !bitmap) return;
    pelmora::paintFillThroughMask(
        *bitmap, *mask, fill,
        QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale));
}

}  // namespace

GlyphPlacement TextRasterizer::placeGlyphs(const TextFrameBox& text, const QString& string,
                                           double u) {
    GlyphPlacement out;
    // Words: maximal runs of non-blank units.
    std::vector<int> wordOf(static_cast<std::size_t>(string.size()), -1);
    // For "a bc" the words come out as 0, -1, 1, 1 with wordCount = 2. Since -1 marks a blank,
    // blanks get no glyph and no place in the slots' count.
    int wordCount = 0;
    for (qsizetype i = 0; i < string.size(); ++i) {
        if (isBlank(string[i])) continue;
        if (i == 0 || isBlank(string[i - 1])) ++wordCount;
        wordOf[std::size_t(i)] = wordCount - 1;
    }

    // Fonts are noted by index while the list grows, because each addition may move the ones
    // before it.
    std::vector<std::size_t> fontOf;
    const QRectF& frameRect = text.rect;
    const double k = 1 / text.frame.unitsPerPoint();
    const int lineCount = int(text.frame.lines().size());
    // Goes through the text by what a reader takes for one character, so that a base letter with
    // its combining marks, or a surrogate pair, is not split.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, string);
    for (int li = 0; li < lineCount; ++li) {
        const TextLine& line = text.frame.lines()[std::size_t(li)];
        const QPointF origin = text.lineOrigin(std::size_t(li));
        // The window for poses with a line mask. It is two font sizes wider on each side but only
        // 0.08 x u taller above and below: with u = 50 that is 100 points sideways and 4 points up
        // and down.
        const QRectF lineRect(frameRect.left() - 2 * u, origin.y() - line.ascent - 0.08 * u,
                              frameRect.width() + 4 * u, line.ascent + line.descent + 0.16 * u);
        const qsizetype lineEnd = std::min<qsizetype>(line.start + line.length, string.size());
        clusters.setPosition(line.start);
        qsizetype a = line.start;
        while (a < lineEnd) {
            qsizetype b = clusters.toNextBoundary();
            // The finder answers -1 when there is no further boundary, and a cluster may reach
            // past the line's end; both are cut to the line. The check after it ends the loop if
            // no progress is made.
            if (b < 0 || b > lineEnd) b = lineEnd;
            if (b <= a) break;
            const int word = wordOf[std::size_t(a)];
            if (word >= 0) {
                // Word and colour come from the cluster's first unit, so its glyphs are styled
                // alike even when a range ends inside it.
                const QColor color = text.colorAt(a);
                for (const TextFrame::GlyphRun& run :
                     text.frame.glyphRuns(std::size_t(li), a, b - a)) {
                    // Compared with the last font alone, so a text that switches back and forth
                    // may list a font more than once. That costs memory but does not change what
                    // is drawn.
                    if (out.fonts.empty() || !(out.fonts.back() == run.font))
                        out.fonts.push_back(run.font);
                    for (qsizetype g = 0; g < run.glyphs.size(); ++g) {
                        PlacedGlyph placed;
                        placed.glyph = run.glyphs[g];
                        placed.fontScale = k;
                        placed.origin = origin + run.positions[std::size_t(g)];
                        const QRectF bounds = glyphOutline(run.font, placed.glyph).boundingRect();
                        // The centre of the ink, not of the advance. A glyph without an outline
                        // has empty bounds, and its centre falls on the pen position.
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
    // A second round is needed because the centre of a word or line is known only when all its
    // glyphs are placed.
    std::vector<QPointF> wordSum(static_cast<std::size_t>(wordCount));
    std::vector<QPointF> lineSum(static_cast<std::size_t>(lineCount));
    std::vector<int> wordN(static_cast<std::size_t>(wordCount));
    std::vector<int> lineN(static_cast<std::size_t>(lineCount));
    for (int i = 0; i < count; ++i) {
        PlacedGlyph& g = out.glyphs[std::size_t(i)];
        // The font list is complete by now, so these pointers stay valid as long as the
        // placement's font list lives. Moving the placement keeps them; a copy would still point
        // into the original.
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
        // Without a positive u the distances cannot be expressed in font sizes, and the slots keep
        // their default vectors.
        if (!(u > 0)) continue;
        const QPointF centre = g.origin + g.center;
        // Three glyphs of one word centred at 10, 20 and 30 with u = 10 get -1, 0 and 1 as their
        // horizontal distances. The counts cannot be zero, as the glyph itself was counted.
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
            // Compared with the first pose, in points for offsets: with u = 40 a shift of 0.02 is
            // 0.8 points and counts as movement, one of 0.01 is 0.4 and does not. Changes in
            // alpha, skew or blur alone do not count, and the first pose then stands for all
            // instants.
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
    // The first pose's blur sets the radius for the copies of all instants.
    const double radius = u * p0.blur;
    if (radius > 0.6 && std::isfinite(radius)) {
        const std::size_t poses = taken.size();
        // Copies per instant, chosen to limit the total: one instant gets 16 copies, two get 12
        // each, four get 6 each and eight get 3 each. From nine instants on it stays at 3, so the
        // total grows again.
        const int n = poses == 1 ? 16 : poses >= 9 ? 3 : int(24 / poses);
        samples.reserve(poses * std::size_t(n));
        // Every glyph of a text takes the same angles: their cosines and sines are kept.
        struct Turn {
            double cos, sin;
        };
        thread_local std::vector<Turn> turns;
        thread_local std::size_t turnPoses = 0;
        thread_local int turnCount = 0;
        // The angles depend on these two numbers alone, so the table is rebuilt only when one of
        // them changes.
        if (turnPoses != poses || turnCount != n) {
            turns.clear();
            for (std::size_t j = 0; j < poses; ++j) {
                for (int c = 0; c < n; ++c) {
                    const double angle = double(j) * 0.7 + c * 2.39996;
                    turns.push_back({std::cos(angle), std::sin(angle)});
                }
            }
            turnPoses = poses;
            turnCount = n;
        }
        for (std::size_t j = 0; j < poses; ++j) {
            for (int c = 0; c < n; ++c) {
                // The square root spreads the copies evenly over the disc's area; without it they
                // would crowd at the centre. For a radius of 8 and n = 16 the first copy lies 1.41
                // points out and the last 7.87.
                const double r = radius * std::sqrt((c + 0.5) / n);
                const Turn& turn = turns[j * std::size_t(n) + std::size_t(c)];
                samples.push_back({*taken[j], r * turn.cos, r * turn.sin});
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
    drawGlyphs(
        painter, 1,
        [&](std::size_t) {
            // The caller's colour is used as given; neither the glyph's own colour nor the pose's
            // is looked at.
            return std::optional(GlyphDraw{&glyph, &samples, color});
        },
        u, Paint::fill, 0);
}

void TextRasterizer::fillPosedGlyphsWhite(QPainter& painter, const GlyphPlacement& placement,
                                          const std::vector<std::vector<GlyphSample>>& samples,
                                          double u) {
    drawGlyphs(
        painter, std::min(placement.glyphs.size(), samples.size()),
        [&](std::size_t i) {
            // White whatever the glyph's or pose's colour, since the layer serves as a mask and
            // its brightness decides how much of the fill shows.
            return std::optional(GlyphDraw{&placement.glyphs[i], &samples[i], Qt::white});
        },
        u, Paint::fill, 0);
}

void TextRasterizer::fillPosedGlyphs(QPainter& painter, const GlyphPlacement& placement,
                                     const std::vector<std::vector<GlyphSample>>& samples,
                                     double u) {
    drawGlyphs(
        painter, std::min(placement.glyphs.size(), samples.size()),
        [&](std::size_t i) -> std::optional<GlyphDraw> {
            // Has to come first, as front() on an empty list is undefined.
            if (samples[i].empty()) return std::nullopt;
            // The first sample's colour holds for all samples of the glyph. A pose's colour takes
            // precedence over the laid-out one, even where a word's fill had made that
            // transparent.
            const std::optional<RGBA>& own = samples[i].front().pose.color;
            const QColor color = own ? toQColor(*own) : placement.glyphs[i].color;
            if (color.alpha() == 0) return std::nullopt;
            return GlyphDraw{&placement.glyphs[i], &samples[i], color};
        },
        u, Paint::fill, 0);
}

void TextRasterizer::drawPosedGlyphs(QPainter& painter, const TextFrameBox& text,
                                     const QString& string, const TextStyle& style, int pixelWidth,
                                     int pixelHeight, bool fillIsGradient, double unit,
                                     double scale, const std::vector<ActiveWord>& activeWords,
                                     bool joinedHighlight,
                                     const std::vector<GlyphPoseFunction>& poses) {
    const double u = unit * style.size;
    // With no pose functions there would be no table[0] to read below, so an empty list leaves the
    // bitmap untouched.
    if (poses.empty() || !std::isfinite(u)) return;
    trimGlyphCaches();
    const GlyphPlacement placement = placeGlyphs(text, string, u);
    if (placement.glyphs.empty()) return;

    // Indexed by instant, then by glyph: table[j][i] is the pose of glyph i at instant j. The
    // first row supplies the peak alpha and the blur.
    std::vector<std::vector<GlyphPose>> table(poses.size());
    for (std::size_t j = 0; j < poses.size(); ++j) {
        table[j].reserve(placement.glyphs.size());
        for (const PlacedGlyph& g : placement.glyphs) table[j].push_back(poses[j](g.slot));
    }
    // The backgrounds fade with the most visible glyph of the first instant: alphas of 0.2 and 0.7
    // draw them at 0.7. If no glyph is visible at that instant, nothing is drawn, whatever the
    // later instants hold.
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

    // Records whether the target already holds something, which decides below if the fill may be
    // added to it directly.
    bool drawnBelow = style.highlight || boxes;
    if (style.strokeColor && style.strokeWidth > 0) {
        if (QImage* scratch = scratchLayer(0, pixelWidth, pixelHeight)) {
            // The samples add up to their full alpha in a layer of their own and are then laid
            // over the backgrounds as one picture. Added straight onto the target, they would
            // brighten the highlight instead of covering it.
            PlusLayer layer(*scratch, scale);
            const QColor color = toQColor(*style.strokeColor);
            drawGlyphs(
                layer.painter, placement.glyphs.size(),
                [&](std::size_t i) {
                    return std::optional(GlyphDraw{&placement.glyphs[i], &samples[i], color});
                },
                u, Paint::stroke, 2 * u * style.strokeWidth);
            compositeOver(painter, layer.finish());
            drawnBelow = true;
        }
    }

    const QRectF whole(0, 0, pixelWidth / scale, pixelHeight / scale);
    if (!fillIsGradient) {
        if (!drawnBelow) {
            // Added onto a clear bitmap, the layer composited over is the layer itself.
            fillPosedGlyphs(painter, placement, samples, u);
        } else if (QImage* scratch = scratchLayer(0, pixelWidth, pixelHeight)) {
            PlusLayer layer(*scratch, scale);
            fillPosedGlyphs(layer.painter, placement, samples, u);
            compositeOver(painter, layer.finish());
        }
    } else if (QImage* scratch = scratchLayer(0, pixelWidth, pixelHeight)) {
        PlusLayer layer(*scratch, scale);
        fillPosedGlyphsWhite(layer.painter, placement, samples, u);
        paintFillThroughMask(painter, layer.finish(), style.fill, whole, scale);
    }

    for (const ActiveWord& word : activeWords) {
        if (!word.fill) continue;
        // Measured on the text at rest, so the fill stays in place while the posed glyphs move
        // across it.
        const std::optional<QRectF> rect =
            getRangeRect(text, word.range.location, word.range.length);
        if (!rect) continue;
        QImage* scratch = scratchLayer(0, pixelWidth, pixelHeight);
        if (!scratch) continue;
        PlusLayer layer(*scratch, scale);
        drawGlyphs(
            layer.painter, placement.glyphs.size(),
            [&](std::size_t i) -> std::optional<GlyphDraw> {
                const PlacedGlyph& g = placement.glyphs[i];
                // Decided by the first unit of the glyph's cluster, so all glyphs of a cluster
                // fall on the same side of the range.
                if (g.unit < word.range.location || g.unit >= word.range.end()) return std::nullopt;
                return GlyphDraw{&g, &samples[i], Qt::white};
            },
            u, Paint::fill, 0);
        paintFillThroughMask(painter, layer.finish(), *word.fill, *rect, scale);
    }
}

}  // namespace pelmora
