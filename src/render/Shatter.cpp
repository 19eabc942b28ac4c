#include "render/Shatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>

#include <QImage>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <opencv2/core.hpp>


#include "model/Curve.h"
#include "motion/Noise.h"
#include "platform/core/CachePurges.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/kernels/ShatterKernels.h"

namespace pelmora {

// A piece's bitmaps for the per-frame path, shared with its images: the mask (8-bit grey) and
// the edge (8-bit premultiplied RGBA) over its whole-pixel box (y up), top row first. For the
// cracks, `edge` holds the lines and `mask` is unused.
struct ShardPlanes {
    PixelRect box;
    QImage mask;
    QImage edge;
    // Their rows, read for every pixel of a frame.
    const std::uint8_t* maskBits = nullptr;
    std::size_t maskStride = 0;
    const std::uint8_t* edgeBits = nullptr;
    std::size_t edgeStride = 0;

    void setBitmaps(QImage maskBitmap, QImage edgeBitmap) {
        mask = std::move(maskBitmap);
        edge = std::move(edgeBitmap);
        maskBits = mask.isNull() ? nullptr : mask.constBits();
        maskStride = mask.isNull() ? 0 : std::size_t(mask.bytesPerLine());
        edgeBits = edge.isNull() ? nullptr : edge.constBits();
        edgeStride = edge.isNull() ? 0 : std::size_t(edge.bytesPerLine());
    }
    const std::uint8_t* maskRow(int row) const { return maskBits + std::size_t(row) * maskStride; }
    const std::uint8_t* edgeRow(int row) const { return edgeBits + std::size_t(row) * edgeStride; }
};

namespace {

constexpr double kShatterPi = std::numbers::pi;
// Patterns wider or taller than this are never built: no bitmap is allocated for them.
constexpr double kLargestShatterSide = 19999;
// A miss that finds more than this many patterns empties the cache.
constexpr std::size_t kCacheLimit = 12;

double h(std::int64_t n, std::int64_t k) {
    return hashToUnit(n, k);
}

bool finiteRect(const ImageRect& r) {
    return r.isFinite() && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

bool buildable(const ImageRect& r) {
    return finiteRect(r) && r.width > 0 && r.height > 0 && r.width <= kLargestShatterSide &&
           r.height <= kLargestShatterSide;
}

struct PatternCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Shatter::Pattern>> patterns;
};

PatternCache& patternCache() {
    static PatternCache* cache = [] {
        auto* made = new PatternCache;
        CachePurges::shared().fill(CacheSlot::shatterPatterns,
                                   [](PurgeLevel) { Shatter::purgePatterns(); });
        return made;
    }();
    return *cache;
}

// A whole-pixel box (y up) holding a rectangle, and the map from image space into a y-down
// bitmap of that box.
struct PixelBox {
    double x0 = 0, y0 = 0;  // bottom-left corner, whole numbers
    int width = 0, height = 0;

    static PixelBox around(const ImageRect& r) {
        PixelBox b;
        b.x0 = std::floor(r.x);
        b.y0 = std::floor(r.y);
        b.width = int(std::ceil(r.maxX()) - b.x0);
        b.height = int(std::ceil(r.maxY()) - b.y0);
        return b;
    }
    QPointF toBitmap(const ImagePoint& p) const { return {p.x - x0, y0 + height - p.y}; }
    // The bitmap as an image placed over the box.
    Image place(const QImage& bitmap) const {
        return Image::fromBitmap(bitmap).transformed(Affine::translation(x0, y0));
    }
};

QPainterPath outlinePath(const std::vector<ImagePoint>& polygon, const PixelBox& box) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(box.toBitmap(polygon.front()));
    for (std::size_t i = 1; i < polygon.size(); ++i) path.lineTo(box.toBitmap(polygon[i]));
    path.closeSubpath();
    return path;
}

// A grey mask painted white inside the path. Painting on 8-bit grey is supported by the raster
// engine; the check below falls back to colour reduced to grey should a build lack it.
QImage greyMask(const QPainterPath& path, int width, int height) {
    QImage mask(width, height, QImage::Format_Grayscale8);
    if (mask.isNull()) return mask;
    mask.fill(0);
    QPainter painter(&mask);
    if (!painter.isActive()) {
        QImage colour(width, height, QImage::Format_RGB32);
        if (colour.isNull()) return colour;
        colour.fill(Qt::black);
        QPainter fallback(&colour);
        fallback.setRenderHint(QPainter::Antialiasing, true);
        fallback.fillPath(path, Qt::white);
        fallback.end();
        return colour.convertToFormat(QImage::Format_Grayscale8);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, Qt::white);
    return mask;
}

// The outline's highlight, kept inside the polygon.
// The outline's highlight kept inside the polygon: the stroke weighed by the polygon's
// antialiased coverage (its mask). A composition mode would only reach the pixels the fill
// touches and leave the stroke's outer half.
QImage edgeHighlight(const QPainterPath& path, const QImage& mask, double lineWidth) {
    QImage edge(mask.width(), mask.height(), QImage::Format_RGBA8888_Premultiplied);
    if (edge.isNull()) return edge;
    edge.fill(Qt::transparent);
    QPainter painter(&edge);
    if (!painter.isActive()) return QImage();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.85f), lineWidth));
    painter.end();
    for (int y = 0; y < edge.height(); ++y) {
        std::uint8_t* e = edge.scanLine(y);
        const std::uint8_t* m = mask.constScanLine(y);
        for (int x = 0; x < edge.width(); ++x, e += 4) {
            const unsigned cover = m[x];
            for (int k = 0; k < 4; ++k) e[k] = std::uint8_t((e[k] * cover + 127) / 255);
        }
    }
    return edge;
}

// Float copies of the picture, reused from frame to frame: a block is free again once no frame
// picture still holds a view of it, so steady playback allocates nothing.
class PiecePool {
public:
    static PiecePool& shared() {
        static PiecePool* pool = new PiecePool;
        return *pool;
    }
    // A CV_32FC4 matrix of rows x cols over a free block (one made when none fits); empty when
    // memory runs out.
    cv::Mat acquire(int rows, int cols) {
        const std::int64_t pixels = std::int64_t(rows) * cols;
        const std::int64_t capacity = (pixels + kStep - 1) / kStep * kStep;
        if (rows <= 0 || cols <= 0 || capacity > std::numeric_limits<int>::max()) return {};
        std::lock_guard lock(mutex_);
        cv::Mat* best = nullptr;
        for (cv::Mat& block : blocks_) {
            if (block.u->refcount != 1 || block.cols < capacity) continue;
            if (!best || block.cols < best->cols) best = &block;
        }
        if (!best || best->cols > 2 * capacity) {
            // Idle blocks beyond a few go; blocks still held by frames live on in them.
            if (blocks_.size() >= kMaxBlocks) {
                std::erase_if(blocks_, [](const cv::Mat& b) { return b.u->refcount == 1; });
                if (blocks_.size() >= kMaxBlocks) blocks_.clear();
            }
            try {
                blocks_.emplace_back(1, int(capacity), CV_32FC4);
            } catch (const cv::Exception&) {
                return {};
            } catch (const std::bad_alloc&) {
                return {};
            }
            best = &blocks_.back();
        }
        return viewOf(*best, rows, cols);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        blocks_.clear();
    }

private:
    static cv::Mat viewOf(const cv::Mat& block, int rows, int cols) {
        // A view sharing the block's reference count.
        return block.colRange(0, rows * cols).reshape(4, rows);
    }
    static constexpr std::int64_t kStep = std::int64_t{1} << 14;
    static constexpr std::size_t kMaxBlocks = 4;
    std::mutex mutex_;
    std::deque<cv::Mat> blocks_;
};

// The picture's pixels over the frame that the pieces sample, top row first: float pixels, or
// a bitmap's bytes read in place (as bytesToFloats reads them), when there is no float copy.
struct PicturePixels {
    cv::Mat floats;  // CV_32FC4, when `bytes` is empty
    ByteRows bytes;
    Image keeper;  // holds the bitmap the bytes lie in

    bool fromBytes() const { return bytes.top != nullptr; }
    const std::uint8_t* byteAt(int row, std::int64_t col) const {
        return bytes.top + std::ptrdiff_t(row) * bytes.stride + 4 * col;
    }
    // Pixel (col, row) as floats.
    void read(int row, std::int64_t col, float* out) const {
        if (!fromBytes()) {
            std::memcpy(out, floats.ptr<float>(row) + 4 * col, 4 * sizeof(float));
            return;
        }
        const std::uint8_t* in = byteAt(row, col);
        const int r = bytes.bgra ? 2 : 0, b = 2 - r;
        out[0] = float(in[r]) * (1.0f / 255.0f);
        out[1] = float(in[1]) * (1.0f / 255.0f);
        out[2] = float(in[b]) * (1.0f / 255.0f);
        out[3] = float(in[3]) * (1.0f / 255.0f);
    }
};

// One flying piece: where its picture comes from and how it is placed this frame.
struct Flight {
    const ShardPlanes* planes = nullptr;
    Affine inverse;                   // image space -> the piece's own (unmoved) image space
    std::vector<ImagePoint> outline;  // the polygon, moved
    PixelRect rows;                   // the pixels the moved piece can touch
    bool inFrame = false;             // the piece's box lies inside the picture's pixels
};

// pieceTexel of a texel in the box of a piece whose box lies in the picture: `s` its picture
// pixel, `eb` its edge highlight, `mask` its mask byte; the very operations, no checks.
inline void pieceTexelInside(const float* s, const std::uint8_t* eb, std::uint8_t mask,
                             float* out) {
    constexpr float unit = 1.f / 255;
    const float e[4] = {eb[0] * unit, eb[1] * unit, eb[2] * unit, eb[3] * unit};
    const float w = mask * unit;
    const float a = std::clamp(s[3], 0.f, 1.f);
    const float ea = e[3] * a, keep = w * (1 - ea);
    out[0] = e[0] * a + s[0] * keep;
    out[1] = e[1] * a + s[1] * keep;
    out[2] = e[2] * a + s[2] * keep;
    out[3] = ea + s[3] * keep;
}

// The piece's premultiplied value at texel (col, row) of its box (row 0 at the top): the
// picture through the mask, under the edge highlight kept where the picture is.
inline void pieceTexel(const ShardPlanes& p, const PicturePixels& source, const PixelRect& frame,
                       int col, int row, float* out) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (col < 0 || row < 0 || col >= p.box.width || row >= p.box.height) return;
    const std::int64_t x = p.box.x + col, y = p.box.maxY() - 1 - row;
    if (x < frame.x || x >= frame.maxX() || y < frame.y || y >= frame.maxY()) return;
    float s[4];
    source.read(int(frame.maxY() - 1 - y), x - frame.x, s);
    pieceTexelInside(s, p.edgeRow(row) + 4 * col, p.maskRow(row)[col], out);
}

// How far outside its outline a moved piece can show: the mask's antialiased edge and the
// bilinear footprint, at the largest size a piece reaches.
constexpr double kOutlineSlack = 3;

// The x range (image space) of the polygon within the rows [y0, y1], grown by the slack.
bool spanOf(const std::vector<ImagePoint>& polygon, double y0, double y1, double& x0, double& x1) {
    x0 = std::numeric_limits<double>::infinity();
    x1 = -x0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ImagePoint& a = polygon[i];
        const ImagePoint& b = polygon[(i + 1) % polygon.size()];
        if (a.y >= y0 && a.y <= y1) {
            x0 = std::min(x0, a.x);
            x1 = std::max(x1, a.x);
        }
        for (const double y : {y0, y1}) {
            if ((a.y < y) != (b.y < y)) {
                const double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        }
    }
    x0 -= kOutlineSlack;
    x1 += kOutlineSlack;
    return x0 <= x1;
}

// The four texels weighed at (fu, fv), faded by the opacity and laid over `o`.
inline void composeTexels(const float* t00, const float* t01, const float* t10, const float* t11,
                          float fu, float fv, float opacity, float* o) {
    float s[4];
    for (int k = 0; k < 4; ++k) {
        const float top = t00[k] + (t01[k] - t00[k]) * fu;
        const float bottom = t10[k] + (t11[k] - t10[k]) * fu;
        s[k] = (top + (bottom - top) * fv) * opacity;
    }
    const float keep = 1 - s[3];
    o[0] = s[0] + o[0] * keep;
    o[1] = s[1] + o[1] * keep;
    o[2] = s[2] + o[2] * keep;
    o[3] = s[3] + o[3] * keep;
}

// A pixel whose texels reach past the piece's box or the picture: each texel checked.
void pieceEdgePixel(const ShardPlanes& p, const PicturePixels& source, const PixelRect& frame,
                    int c0, int r0, float fu, float fv, float opacity, float* o) {
    float t00[4], t01[4], t10[4], t11[4];
    pieceTexel(p, source, frame, c0, r0, t00);
    pieceTexel(p, source, frame, c0 + 1, r0, t01);
    pieceTexel(p, source, frame, c0, r0 + 1, t10);
    pieceTexel(p, source, frame, c0 + 1, r0 + 1, t11);
    composeTexels(t00, t01, t10, t11, fu, fv, opacity, o);
}

// One pixel of a piece at x = i + 0.5 on the row whose map terms are cy = c yc and dy = d yc:
// u = ((a x + cy) + tx) - left - 0.5, v = (top - ((b x + dy) + ty)) - 0.5 in the box, texel
// centres at whole values, row 0 at the top. The per-pixel code the kernels match.
void piecePixel(const Flight& f, const PicturePixels& source, const PixelRect& frame,
                float opacity, double cy, double dy, std::int64_t i, float* o) {
    const Affine& m = f.inverse;
    const ShardPlanes& p = *f.planes;
    const double left = double(p.box.x), top = double(p.box.maxY());
    const double x = double(i) + 0.5;
    const double ix = m.a * x + cy + m.tx, iy = m.b * x + dy + m.ty;
    const double u = ix - left - 0.5, v = top - iy - 0.5;
    if (u <= -1 || v <= -1 || u >= double(p.box.width) || v >= double(p.box.height)) return;
    const double cf = std::floor(u), rf = std::floor(v);
    const int c0 = int(cf), r0 = int(rf);
    const float fu = float(u - cf), fv = float(v - rf);
    // A piece reaching past the picture still has most of its texel squares in it; there
    // pieceTexel is pieceTexelInside, so they go the fast way too.
    const std::int64_t texelX = p.box.x + c0, texelY = p.box.maxY() - 1 - r0;
    if (!(c0 >= 0 && r0 >= 0 && c0 + 1 < p.box.width && r0 + 1 < p.box.height &&
          (f.inFrame || (texelX >= frame.x && texelX + 1 < frame.maxX() &&
                         texelY - 1 >= frame.y && texelY < frame.maxY())))) {
        pieceEdgePixel(p, source, frame, c0, r0, fu, fv, opacity, o);
        return;
    }
    // Inside the box: outside the outline (all four masks clear) shows nothing, as the edge
    // is clipped to the same outline.
    const std::uint8_t* m0 = p.maskRow(r0) + c0;
    const std::uint8_t* m1 = p.maskRow(r0 + 1) + c0;
    if ((m0[0] | m0[1] | m1[0] | m1[1]) == 0) return;
    // All four texels in the box, and the box in the picture.
    const int sourceRow = int(frame.maxY() - p.box.maxY()) + r0;
    const std::int64_t sourceCol = p.box.x + c0 - frame.x;
    const std::uint8_t* e0 = p.edgeRow(r0) + 4 * c0;
    const std::uint8_t* e1 = p.edgeRow(r0 + 1) + 4 * c0;
    float s00[4], s01[4], s10[4], s11[4];
    source.read(sourceRow, sourceCol, s00);
    source.read(sourceRow, sourceCol + 1, s01);
    source.read(sourceRow + 1, sourceCol, s10);
    source.read(sourceRow + 1, sourceCol + 1, s11);
    float t00[4], t01[4], t10[4], t11[4];
    pieceTexelInside(s00, e0, m0[0], t00);
    pieceTexelInside(s01, e0 + 4, m0[1], t01);
    pieceTexelInside(s10, e1, m1[0], t10);
    pieceTexelInside(s11, e1 + 4, m1[1], t11);
    composeTexels(t00, t01, t10, t11, fu, fv, opacity, o);
}

// One piece over the pixels [first, last) of the row at yc, `o` the first one's: the kernels
// do the pixels inside the box and the picture, the per-pixel code each one they leave.
void pieceRun(const Flight& f, const PicturePixels& source, const PixelRect& frame, float opacity,
              double yc, std::int64_t first, std::int64_t last, float* o) {
    const Affine& m = f.inverse;
    const ShardPlanes& p = *f.planes;
    const double cy = m.c * yc, dy = m.d * yc;
    kernels::ShatterPiece piece;
    piece.a = m.a;
    piece.b = m.b;
    piece.cy = cy;
    piece.dy = dy;
    piece.tx = m.tx;
    piece.ty = m.ty;
    piece.left = double(p.box.x);
    piece.top = double(p.box.maxY());
    piece.width = double(p.box.width);
    piece.height = double(p.box.height);
    piece.boxX = p.box.x;
    piece.boxMaxY = p.box.maxY();
    piece.boxWidth = int(p.box.width);
    piece.boxHeight = int(p.box.height);
    piece.frameX = frame.x;
    piece.frameMaxX = frame.maxX();
    piece.frameY = frame.y;
    piece.frameMaxY = frame.maxY();
    piece.inFrame = f.inFrame;
    piece.mask = p.maskBits;
    piece.maskStride = p.maskStride;
    piece.edge = p.edgeBits;
    piece.edgeStride = p.edgeStride;
    piece.floats = source.fromBytes() ? nullptr : source.floats.ptr<float>(0);
    piece.floatStep = source.fromBytes() ? 0 : source.floats.step1();
    piece.bytes = source.bytes.top;
    piece.byteStride = source.bytes.stride;
    piece.bgra = source.bytes.bgra;
    piece.opacity = opacity;
    for (std::int64_t i = first; i < last; ++i) {
        i = kernels::shatterPieceRun(piece, i, last, o + 4 * (i - first));
        if (i >= last) break;
        piecePixel(f, source, frame, opacity, cy, dy, i, o + 4 * (i - first));
    }
}

// The pieces, each over the ones before, as one lazy image: every row visits only the pieces
// that reach it, and each of those only inside its moved outline.
Image flyingImage(std::vector<Flight> flights, std::shared_ptr<const Shatter::Pattern> pattern,
                  PicturePixels source, PixelRect frame, float opacity) {
    ImageRect extent = ImageRect::empty();
    for (const Flight& f : flights) extent = extent.united(f.rows.toImageRect());
    if (extent.isEmpty()) return {};
    auto shared = std::make_shared<const std::vector<Flight>>(std::move(flights));
    // The flights point into the pattern's planes: the picture keeps the pattern alive.
    return Image::generated(extent, [shared, pattern, source, frame, opacity](
                                        std::int64_t x, std::int64_t y, std::size_t n, float* out) {
        std::fill(out, out + 4 * n, 0.f);
        const std::int64_t end = x + std::int64_t(n);
        const double yc = double(y) + 0.5;
        for (const Flight& f : *shared) {
            if (y < f.rows.y || y >= f.rows.maxY()) continue;
            double sx0 = 0, sx1 = 0;
            if (!spanOf(f.outline, yc - kOutlineSlack, yc + kOutlineSlack, sx0, sx1)) continue;
            const std::int64_t first = std::max({x, f.rows.x, std::int64_t(std::floor(sx0))});
            const std::int64_t last =
                std::min({end, f.rows.maxX(), std::int64_t(std::ceil(sx1)) + 1});
            float* o = out + 4 * (first - x);
            pieceRun(f, source, frame, opacity, yc, first, last, o);
        }
    });
}

// The cracking phase in one pass per pixel: the picture shaken by (d, -0.6 d) (bilinear), the
// cracks shown inside the growing ring and only where the shaken picture is, over it, under the
// flash. The same picture as the chain of shake, gradient, two alpha masks and two composites.
Image crackingImage(std::shared_ptr<const Shatter::Pattern> pattern, cv::Mat source,
                    PixelRect frame, const ImageRect& rect, double d, double inner, double outer,
                    float flash) {
    ImageRect extent = rect;
    if (d != 0) extent = rect.united(Affine::translation(d, -0.6 * d).mapRect(rect).insetBy(1));
    const ImagePoint impact = pattern->impact;
    return Image::generated(extent, [pattern, source, frame, rect, d, inner, outer, flash, impact](
                                        std::int64_t x, std::int64_t y, std::size_t n, float* out) {
        const ShardPlanes& cracks = *pattern->crackPlane;
        const double yc = double(y) + 0.5;
        const bool rowInRect = yc > rect.y && yc < rect.maxY();
        // A pure move: the bilinear weights are the same for every pixel of the frame.
        const double v = double(frame.maxY()) - (yc + 0.6 * d) - 0.5;
        const int r0 = int(std::floor(v));
        const float fv = float(v - r0);
        const double shift = std::floor(-d);
        const float fu = float(-d - shift);
        const float w00 = (1 - fu) * (1 - fv), w01 = fu * (1 - fv), w10 = (1 - fu) * fv,
                    w11 = fu * fv;
        auto rowAt = [&](int row) -> const float* {
            return row >= 0 && row < frame.height ? source.ptr<float>(row) : nullptr;
        };
        const float* upper = rowAt(r0);
        const float* lower = rowAt(r0 + 1);
        static constexpr float kClear[4] = {0, 0, 0, 0};
        auto at = [&](const float* line, std::int64_t col) -> const float* {
            return line && col >= 0 && col < frame.width ? line + 4 * col : kClear;
        };
        const std::int64_t crackRow = cracks.box.maxY() - 1 - y;
        const std::uint8_t* crackLine =
            crackRow >= 0 && crackRow < cracks.box.height ? cracks.edgeRow(int(crackRow)) : nullptr;
        const double dy = yc - impact.y;
        for (std::size_t i = 0; i < n; ++i, out += 4) {
            const std::int64_t px = x + std::int64_t(i);
            const std::int64_t c0 = px - frame.x + std::int64_t(shift);
            const float* a00 = at(upper, c0);
            const float* a01 = at(upper, c0 + 1);
            const float* a10 = at(lower, c0);
            const float* a11 = at(lower, c0 + 1);
            float k[4];
            for (int ch = 0; ch < 4; ++ch) {
                k[ch] = w00 * a00[ch] + w01 * a01[ch] + w10 * a10[ch] + w11 * a11[ch];
            }
            // The revealed cracks: white at the lines' alpha, weighed by the ring and by the
            // shaken picture's alpha.
            float c = 0;
            const std::int64_t crackCol = px - cracks.box.x;
            const std::uint8_t line = crackLine && crackCol >= 0 && crackCol < cracks.box.width
                                          ? crackLine[4 * crackCol + 3]
                                          : 0;
            if (line) {
                const double dx = double(px) + 0.5 - impact.x;
                const double dist = std::sqrt(dx * dx + dy * dy);
                double t =
                    outer != inner ? (dist - inner) / (outer - inner) : (dist < inner ? 0 : 1);
                t = std::clamp(t, 0.0, 1.0);
                c = float(line) / 255.f * float(1 - t) * std::clamp(k[3], 0.f, 1.f);
            }
            const float keep = 1 - c;
            const double xc = double(px) + 0.5;
            const float f = rowInRect && xc > rect.x && xc < rect.maxX() ? flash : 0.f;
            const float under = 1 - f;
            for (int ch = 0; ch < 4; ++ch) out[ch] = f + (c + k[ch] * keep) * under;
        }
    });
}

const Curve kReach = Curve::bezier(0.16, 1, 0.3, 1);
const Curve kTravel = Curve::bezier(0.1, 0.7, 0.4, 1);
const Curve kFade = Curve::bezier(0.4, 0, 0.2, 1);

}  // namespace

std::string Shatter::patternKey(const ImageRect& rect) {
    auto whole = [](double v) {
        const double t = std::trunc(v);
        return std::to_string(std::int64_t(std::clamp(t, -9.0e18, 9.0e18)));
    };
    return whole(rect.x) + "," + whole(rect.y) + "," + whole(rect.width) + "x" + whole(rect.height);
}

std::shared_ptr<const Shatter::Pattern> Shatter::pattern(const ImageRect& rect) {
    if (!buildable(rect)) return std::make_shared<const Pattern>();
    const std::string key = patternKey(rect);
    PatternCache& cache = patternCache();
    std::lock_guard lock(cache.mutex);
    if (auto found = cache.patterns.find(key); found != cache.patterns.end()) return found->second;
    auto made = std::make_shared<const Pattern>(makePattern(rect));
    if (cache.patterns.size() > kCacheLimit) cache.patterns.clear();
    cache.patterns.emplace(key, made);
    return made;
}

std::size_t Shatter::cachedPatternCount() {
    PatternCache& cache = patternCache();
    std::lock_guard lock(cache.mutex);
    return cache.patterns.size();
}

void Shatter::purgePatterns() {
    PatternCache& cache = patternCache();
    std::map<std::string, std::shared_ptr<const Pattern>> dropped;
    {
        std::lock_guard lock(cache.mutex);
        dropped.swap(cache.patterns);
    }
    PiecePool::shared().clear();
}

Shatter::Pattern Shatter::makePattern(const ImageRect& rect) {
    Pattern pattern;
    if (!buildable(rect)) return pattern;
    const double w = rect.width, ht = rect.height;
    const double diag = std::sqrt(w * w + ht * ht);
    const ImagePoint impact{rect.x + w / 2 + 0.04 * w, rect.y + ht / 2 + 0.06 * ht};
    pattern.impact = impact;

    std::array<double, 11> spoke{};
    for (int j = 0; j < 11; ++j) spoke[j] = (h(j, 7) * 0.7 + j - 0.35) / 11 * 2 * kShatterPi;
    constexpr std::array<double, 6> ring = {0, 0.07, 0.17, 0.32, 0.55, 1.1};
    auto corner = [&](int j, std::int64_t na, double q, std::int64_t nr) {
        const double a = spoke[j] + (h(na, 13) - 0.5) * 0.12;
        const double rho = (0.85 + 0.3 * h(nr, 11)) * diag * q;
        return ImagePoint{impact.x + rho * std::cos(a), impact.y + rho * std::sin(a)};
    };

    std::vector<std::vector<ImagePoint>> polygons;
    polygons.reserve(77);
    for (int r = 0; r < 5; ++r) {
        for (int s = 0; s < 11; ++s) {
            const int t = (s + 1) % 11;
            const ImagePoint a = corner(s, 17 * r + s, ring[r], 31 * r + s);
            const ImagePoint b = corner(t, 17 * r + t, ring[r], 31 * r + t);
            const ImagePoint a2 = corner(s, 17 * (r + 1) + s, ring[r + 1], 31 * (r + 1) + s);
            const ImagePoint b2 = corner(t, 17 * (r + 1) + t, ring[r + 1], 31 * (r + 1) + t);
            if (r == 0) {
                polygons.push_back({impact, b2, a2});
            } else if (r >= 3 && h(7 * r + s, 5) < 0.7) {
                if (h(r + s, 9) < 0.5) {
                    polygons.push_back({a, b, b2});
                    polygons.push_back({a, b2, a2});
                } else {
                    polygons.push_back({a, b, a2});
                    polygons.push_back({b, b2, a2});
                }
            } else {
                polygons.push_back({a, b, b2, a2});
            }
        }
    }

    const ImageRect limit = rect.insetBy(2);
    const double edgeWidth = std::max(w / 360, 2.0);
    for (std::size_t c = 0; c < polygons.size(); ++c) {
        const auto& polygon = polygons[c];
        double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
        ImagePoint sum{0, 0};
        for (const ImagePoint& p : polygon) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            sum.x += p.x;
            sum.y += p.y;
        }
        const ImageRect box =
            ImageRect::make(minX, minY, maxX - minX, maxY - minY).insetBy(3).intersected(limit);
        if (!box.isFinite() || !(box.width > 2 && box.height > 2)) continue;
        const PixelBox pixels = PixelBox::around(box);
        const QPainterPath path = outlinePath(polygon, pixels);
        const QImage mask = greyMask(path, pixels.width, pixels.height);
        const QImage edge = mask.isNull() ? QImage() : edgeHighlight(path, mask, edgeWidth);
        if (mask.isNull() || edge.isNull()) continue;
        Shard shard;
        shard.polygon = polygon;
        shard.centroid = {sum.x / double(polygon.size()), sum.y / double(polygon.size())};
        shard.mask = pixels.place(mask);
        shard.edge = pixels.place(edge);
        shard.seed = int(c);
        auto planes = std::make_shared<ShardPlanes>();
        planes->box = {std::int64_t(pixels.x0), std::int64_t(pixels.y0), pixels.width,
                       pixels.height};
        planes->setBitmaps(mask, edge);
        shard.planes = std::move(planes);
        pattern.shards.push_back(std::move(shard));
    }

    // The cracks: every outline, pieces or not, stroked at once.
    const PixelBox whole = PixelBox::around(rect);
    QImage cracks(whole.width, whole.height, QImage::Format_RGBA8888_Premultiplied);
    if (!cracks.isNull()) {
        cracks.fill(Qt::transparent);
        QPainterPath all;
        all.setFillRule(Qt::WindingFill);
        for (const auto& polygon : polygons) all.addPath(outlinePath(polygon, whole));
        QPainter painter(&cracks);
        if (painter.isActive()) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(QColor::fromRgbF(1, 1, 1, 0.95f), std::max(w / 300, 2.0));
            pen.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(all, pen);
            painter.end();
            pattern.cracks = whole.place(cracks);
            auto plane = std::make_shared<ShardPlanes>();
            plane->box = {std::int64_t(whole.x0), std::int64_t(whole.y0), whole.width,
                          whole.height};
            plane->setBitmaps(QImage(), cracks);
            pattern.crackPlane = std::move(plane);
        }
    }
    return pattern;
}

namespace {

// The shattered picture; with a clip, flying pieces are drawn only within it.
Image shatterWithin(const Image& image, bool flash, double progress, const ImageRect& rect,
                    const std::optional<PixelRect>& clip) {
    if (!std::isfinite(progress) || !finiteRect(rect)) return {};
    const std::shared_ptr<const Shatter::Pattern> pattern = Shatter::pattern(rect);
    const double w = rect.width, ht = rect.height;
    const double diag = std::sqrt(w * w + ht * ht);
    const Image picture = image.cropped(rect);

    if (progress < 0.2) {
        const double a = progress / 0.2;
        const double d = (1 - a) * std::sin(3 * kShatterPi * a) * w * 0.012;
        const double outer = diag * kReach.evaluate(a);
        const double inner = std::max(outer - 0.08 * diag, 0.0);
        const float flashAlpha = flash ? float((1 - a) * 0.5) : 0.f;
        const Image white = Image::constant({1, 1, 1, flashAlpha}).cropped(rect);
        const std::optional<PixelRect> frame = coveringPixels(rect);
        if (!frame || picture.isEmpty() || !pattern->crackPlane) return flash ? white : Image();
        cv::Mat source = PiecePool::shared().acquire(int(frame->height), int(frame->width));
        if (source.empty() || !renderPixels(picture, *frame, source)) return {};
        return crackingImage(pattern, source, *frame, rect, d, inner, outer, flashAlpha);
    }

    const double p = (progress - 0.2) / 0.8;
    const double travel = kTravel.evaluate(p);
    const double opacity = 1 - kFade.evaluate((p - 0.7) / 0.3);
    if (opacity <= 0) return {};  // every piece has faded out
    // The picture's pixels once; every piece samples them. A bitmap's bytes are read where
    // they lie, converted as they are read.
    const std::optional<PixelRect> frame = coveringPixels(rect);
    if (!frame || picture.isEmpty()) return {};
    PicturePixels source;
    if (const std::optional<ByteRows> bytes = bytesInPlace(picture, *frame)) {
        source.bytes = *bytes;
        source.keeper = picture;
    }
    if (!source.fromBytes()) {
        source.floats = PiecePool::shared().acquire(int(frame->height), int(frame->width));
        if (source.floats.empty() || !renderPixels(picture, *frame, source.floats)) return {};
    }

    std::vector<Flight> flights;
    flights.reserve(pattern->shards.size());
    for (const Shatter::Shard& shard : pattern->shards) {
        const double r1 = h(shard.seed, 21), r2 = h(shard.seed, 22), r3 = h(shard.seed, 23);
        const double cx = shard.centroid.x - pattern->impact.x;
        const double cy = shard.centroid.y - pattern->impact.y;
        const double dist = std::max(std::hypot(cx, cy), 1.0);
        const double ux = cx / dist, uy = cy / dist;
        const double reach = diag * (0.1 + 0.22 * r1) * (1.5 - 1.1 * std::min(dist / diag, 1.0));
        const double dx = travel * ux * reach;
        const double dy = travel * uy * reach - (0.25 + 0.45 * r2) * p * p * ht;
        const double turn = travel * (r3 - 0.5) * 1.2 * kShatterPi;
        const double size = 1 + travel * (0.08 + 0.3 * r2);
        const Affine move =
            Affine::translation(-shard.centroid.x, -shard.centroid.y)
                .then(Affine::rotation(turn))
                .then(Affine::scale(size, size))
                .then(Affine::translation(shard.centroid.x + dx, shard.centroid.y + dy));
        const std::optional<Affine> inverse = move.inverted();
        std::optional<PixelRect> rows =
            coveringPixels(move.mapRect(shard.planes->box.toImageRect()).insetBy(1));
        if (rows && clip) rows = rows->intersected(*clip);
        if (!inverse || !rows || rows->isEmpty()) continue;
        Flight flight;
        flight.planes = shard.planes.get();
        flight.inverse = *inverse;
        flight.rows = *rows;
        flight.inFrame = frame->contains(shard.planes->box);
        flight.outline.reserve(shard.polygon.size());
        for (const ImagePoint& corner : shard.polygon) {
            ImagePoint moved;
            move.apply(corner.x, corner.y, moved.x, moved.y);
            flight.outline.push_back(moved);
        }
        flights.push_back(std::move(flight));
    }
    return flyingImage(std::move(flights), pattern, std::move(source), *frame,
                       opacity < 0.999 ? float(opacity) : 1.f);
}

}  // namespace

Image Shatter::shatterImage(const Image& image, bool flash, double progress,
                            const ImageRect& rect) {
    return shatterWithin(image, flash, progress, rect, std::nullopt);
}

Image Shatter::transition(const Image& outgoing, const Image& incoming, double progress,
                          const ImageRect& rect) {
    if (!std::isfinite(progress) || !finiteRect(rect)) return {};
    const Image black = Image::constant({0, 0, 0, 1}).cropped(rect);
    Image background = black;
    if (progress >= 0.2) {
        const double c = kReach.evaluate(std::max((progress - 0.2) / 0.8, 0.0));
        const double k = 1 + 0.12 * (1 - c);
        const double cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
        const Image settled = k == 1 ? incoming
                                     : incoming.transformed(Affine::translation(-cx, -cy)
                                                                .then(Affine::scale(k, k))
                                                                .then(Affine::translation(cx, cy)));
        background = settled.cropped(rect).over(black);
    }
    return shatterWithin(outgoing, true, progress, rect, coveringPixels(rect))
        .over(background)
        .cropped(rect);
}

}  // namespace pelmora
