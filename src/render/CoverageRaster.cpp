#include "render/CoverageRaster.h"

#include <algorithm>
#include <cmath>


namespace pelmora {
namespace {

std::vector<float>& accumulationBuffer() {
    thread_local std::vector<float> buffer;
    return buffer;
}

std::vector<float>& rowBuffer() {
    thread_local std::vector<float> buffer;
    return buffer;
}

std::vector<std::uint64_t>& markBuffer() {
    thread_local std::vector<std::uint64_t> buffer;
    return buffer;
}

// floor and ceil of a value within int's range by truncation: without SSE4.1's rounding
// instruction these are far cheaper than std::floor and std::ceil, and give the same.
int floorInt(double v) {
    const int t = int(v);
    return t - (double(t) > v);
}

int ceilInt(double v) {
    const int t = int(v);
    return t + (double(t) < v);
}

// Paints nothing: clearing only.
struct Discard {
    void span(int, int, int, const float*) {}
    void run(int, int, int, float) {}
};


}  // namespace

CoverageRaster::CoverageRaster(const QRect& clip)
    : clip_(clip.isValid() ? clip : QRect()),
      stride_(clip_.width() + 2),
      acc_(&accumulationBuffer()),
      tracked_(clip_.width() >= 4 * kBlock),
      markWords_(tracked_ ? (stride_ / kBlock + 64) / 64 : 0),
      marks_(&markBuffer()),
      row_(&rowBuffer()) {
    const std::size_t rows = std::size_t(std::max(clip_.height(), 0));
    const std::size_t needed = std::size_t(stride_) * rows;
    if (acc_->size() < needed) acc_->resize(needed, 0.0f);
    if (marks_->size() < std::size_t(markWords_) * rows)
        marks_->resize(std::size_t(markWords_) * rows, 0);
}

CoverageRaster::~CoverageRaster() {
    // Keeps the shared buffers clear for the next fill.
    Discard discard;
    sweep(discard);
}

void CoverageRaster::addPath(const QPainterPath& path, const QTransform& transform) {
    for (const QPolygonF& polygon : path.toSubpathPolygons(transform))
        addPolygon(polygon.constData(), std::size_t(polygon.size()));
}

void CoverageRaster::addPolygon(const QPointF* points, std::size_t count) {
    if (count < 2) return;
    const double ox = clip_.left(), oy = clip_.top();
    // A polygon within the clip (a glyph in its own box) needs no cutting: each edge goes
    // straight to the walk that addEdge would hand it on to unchanged.
    const double w = clip_.width(), h = clip_.height();
    bool inside = true;
    for (std::size_t i = 0; i < count && inside; ++i) {
        const double x = points[i].x() - ox, y = points[i].y() - oy;
        inside = x >= 0 && x <= w && y >= 0 && y <= h;
    }
    if (inside) {
        for (std::size_t i = 0; i < count; ++i) {
            const QPointF& a = points[i];
            const QPointF& b = points[i + 1 < count ? i + 1 : 0];
            if (tracked_)
                accumulate<true>(a.x() - ox, a.y() - oy, b.x() - ox, b.y() - oy);
            else
                accumulate<false>(a.x() - ox, a.y() - oy, b.x() - ox, b.y() - oy);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % count];
        addEdge(a.x() - ox, a.y() - oy, b.x() - ox, b.y() - oy);
    }
}

float CoverageRaster::runningCoverage(float* line, float* coverage, int count, float before) {
    // Four at a time: the sums within the four, then the carry of everything before them.
    float sum = before;
    int x = kernels::coverageSums(line, coverage, count, &sum);
    for (; x + 4 <= count; x += 4) {
        const float a = line[x], b = line[x + 1], c = line[x + 2], d = line[x + 3];
        const float ab = a + b;
        const float v[4] = {a + sum, ab + sum, ((b + c) + a) + sum, ((c + d) + ab) + sum};
        for (int i = 0; i < 4; ++i) {
            line[x + i] = 0;
            // Not a number counts as whole, as the vector minimum takes it.
            const float m = std::fabs(v[i]);
            coverage[x + i] = m < 1 ? m : 1;
        }
        sum = v[3];
    }
    for (; x < count; ++x) {
        sum += line[x];
        line[x] = 0;
        const float c = sum < 0 ? -sum : sum;
        coverage[x] = c > 1 ? 1 : c;
    }
    return sum;
}

void CoverageRaster::addEdge(double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    if (y0 == y1) return;
    const double h = clip_.height(), w = clip_.width();
    // Rows outside the clip take nothing: cut the edge to 0 <= y <= h.
    if (std::max(y0, y1) <= 0 || std::min(y0, y1) >= h) return;
    const auto atY = [&](double y) { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); };
    if (y0 < 0) {
        x0 = atY(0);
        y0 = 0;
    } else if (y0 > h) {
        x0 = atY(h);
        y0 = h;
    }
    if (y1 < 0) {
        x1 = x0 + (x1 - x0) * (0 - y0) / (y1 - y0);
        y1 = 0;
    } else if (y1 > h) {
        x1 = x0 + (x1 - x0) * (h - y0) / (y1 - y0);
        y1 = h;
    }
    // Columns left of the clip count as its left edge, right of it as its right edge: split
    // the edge where it crosses them.
    double xs[4] = {x0, 0, 0, x1}, ys[4] = {y0, 0, 0, y1};
    int n = 1;
    double cuts[2];
    int cutCount = 0;
    for (const double edge : {0.0, w}) {
        if ((x0 < edge && x1 > edge) || (x0 > edge && x1 < edge))
            cuts[cutCount++] = (edge - x0) / (x1 - x0);
    }
    if (cutCount == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    for (int c = 0; c < cutCount; ++c) {
        xs[n] = x0 + (x1 - x0) * cuts[c];
        ys[n] = y0 + (y1 - y0) * cuts[c];
        ++n;
    }
    xs[n] = x1;
    ys[n] = y1;
    for (int i = 0; i < n; ++i)
        if (tracked_)
            accumulate<true>(std::clamp(xs[i], 0.0, w), ys[i], std::clamp(xs[i + 1], 0.0, w),
                             ys[i + 1]);
        else
            accumulate<false>(std::clamp(xs[i], 0.0, w), ys[i], std::clamp(xs[i + 1], 0.0, w),
                              ys[i + 1]);
}

// The signed area of one edge, spread over the pixels it passes (x within 0...w).
template <bool Tracked>
void CoverageRaster::accumulate(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    float dir = weight_;
    if (y0 > y1) {
        dir = -weight_;
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    double x = x0;
    const int yStart = std::max(floorInt(y0), 0);
    const int yEnd = std::min(ceilInt(y1), clip_.height());
    if (yStart >= yEnd) return;
    minY_ = std::min(minY_, yStart);
    maxY_ = std::max(maxY_, yEnd - 1);
    minX_ = std::min(minX_, floorInt(std::min(x0, x1)));
    maxX_ = std::max(maxX_, ceilInt(std::max(x0, x1)));
    const double w = clip_.width();
    float* acc = acc_->data();
    // Rows lie a stride apart, too far for the hardware to see the walk coming: ask for the
    // cells the edge reaches a few rows on while this row is added.
    constexpr int kAhead = 4;
    const double aheadX = kAhead * dxdy;
    // One row the edge crosses from x by dy.
    const auto row = [&](int y, double dy) __attribute__((always_inline)) {
        float* line = acc + std::size_t(y) * std::size_t(stride_);
        // A narrow clip's rows lie close together and stay in the cache.
        if (Tracked && y + kAhead < yEnd) {
            const double ax = std::clamp(x + aheadX, 0.0, w);
            __builtin_prefetch(line + kAhead * std::size_t(stride_) + std::size_t(ax), 0, 3);
        }
        // Rounding can carry the running x a hair past the clip's sides: keep it on them.
        double xnext = x + dxdy * dy;
        xnext = xnext > 0 ? xnext : 0;
        xnext = xnext < w ? xnext : w;
        const float d = float(dy) * dir;
        const double xa = std::min(x, xnext), xb = std::max(x, xnext);
        const int xai = floorInt(xa);
        const double xaFloor = xai;
        const int xbi = ceilInt(xb);
        const double xbCeil = xbi;
        if (Tracked) mark(y, xai, std::max(xbi, xai + 1));
        if (xbi <= xai + 1) {
            const float xmf = float(0.5 * (x + xnext) - xaFloor);
            line[xai] += d - d * xmf;
            line[xai + 1] += d * xmf;
        } else {
            const double s = 1 / (xb - xa);
            const double xaf = xa - xaFloor;
            const float a0 = float(0.5 * s * (1 - xaf) * (1 - xaf));
            const double xbf = xb - xbCeil + 1;
            const float am = float(0.5 * s * xbf * xbf);
            line[xai] += d * a0;
            if (xbi == xai + 2) {
                line[xai + 1] += d * (1 - a0 - am);
            } else {
                const float a1 = float(s * (1.5 - xaf));
                line[xai + 1] += d * (a1 - a0);
                const float step = float(s);
                for (int xi = xai + 2; xi < xbi - 1; ++xi) line[xi] += d * step;
                const float a2 = a1 + float(xbi - xai - 3) * step;
                line[xbi - 1] += d * (1 - a2 - am);
            }
            line[xbi] += d * am;
        }
        x = xnext;
    };
    const auto part = [&](int y) { return std::min(double(y + 1), y1) - std::max(double(y), y0); };
    // Rows the edge crosses whole take dy = 1 (what `part` gives them), so the first row and
    // the last are the only ones to work it out.
    int y = yStart;
    if (y < yEnd && double(y) < y0) {
        row(y, part(y));
        ++y;
    }
    for (const int whole = std::min(yEnd, floorInt(y1)); y < whole; ++y) row(y, 1.0);
    for (; y < yEnd; ++y) row(y, part(y));
}

namespace {

int byte(float v) {
    return int(std::min(v + 0.5f, 255.0f));
}

}  // namespace

CoverageRaster::SolidPaint::SolidPaint(QImage& target, const float rgba[4], double opacity,
                                       Blend blend)
    : SolidPaint(target.bits(), target.bytesPerLine(), rgba, opacity, blend) {}

CoverageRaster::SolidPaint::SolidPaint(uchar* bits, qsizetype stride, const float rgba[4],
                                       double opacity, Blend blend)
    : bits_(bits), stride_(stride), blend_(blend) {
    const float k = float(std::clamp(opacity, 0.0, 1.0));
    r_ = rgba[0] * 255 * k;
    g_ = rgba[1] * 255 * k;
    b_ = rgba[2] * 255 * k;
    a_ = rgba[3] * 255 * k;
    solid_ = qRgba(byte(r_), byte(g_), byte(b_), byte(a_));
    opaque_ = blend == Blend::over && qAlpha(solid_) == 255;
}

QRgb CoverageRaster::SolidPaint::over(float c, QRgb d) const {
    const float r = r_, g = g_, b = b_, a = a_;
    if (blend_ == Blend::plus) {
        // d + colour × c; on a clear pixel 0 + x is x.
        if (!d) return qRgba(byte(r * c), byte(g * c), byte(b * c), byte(a * c));
        return qRgba(byte(qRed(d) + r * c), byte(qGreen(d) + g * c), byte(qBlue(d) + b * c),
                     byte(qAlpha(d) + a * c));
    }
    if (!d) return qRgba(byte(r * c), byte(g * c), byte(b * c), byte(a * c));
    const float keep = 1 - a * c / 255;
    return qRgba(byte(r * c + qRed(d) * keep), byte(g * c + qGreen(d) * keep),
                 byte(b * c + qBlue(d) * keep), byte(a * c + qAlpha(d) * keep));
}

void CoverageRaster::SolidPaint::span(int y, int x0, int x1, const float* coverage) {
    QRgb* out = line(y);
    // The kernels take over()'s steps for each pixel (on a clear pixel its destination term
    // adds 0; added, the destination is kept whole, × 1), then the solid colour where it
    // covers whole and the pixel kept where there is no coverage.
    const float bgra[4] = {b_, g_, r_, a_};
    int x = x0 + kernels::solidOver(out + x0, coverage, x1 - x0, bgra, blend_ == Blend::plus,
                                    solid_, opaque_);
    for (; x < x1; ++x) {
        const float c = coverage[x - x0];
        if (c <= 0.001f) continue;
        out[x] = opaque_ && c >= 0.999f ? solid_ : over(c, out[x]);
    }
}

void CoverageRaster::SolidPaint::run(int y, int x0, int x1, float c) {
    QRgb* out = line(y);
    if (opaque_ && c >= 0.999f) {
        std::fill(out + x0, out + x1, solid_);
        return;
    }
    // over() for every pixel (on a clear one the same as onClear), through the span's kernel.
    float same[kBlock];
    std::fill(same, same + kBlock, c);
    const float bgra[4] = {b_, g_, r_, a_};
    const bool plus = blend_ == Blend::plus;
    const QRgb onClear = over(c, 0);
    for (int x = x0; x < x1; x += kBlock) {
        const int end = std::min(x + kBlock, x1);
        // The kernels keep pixels at coverage 0.001 or less, which over() would still paint.
        int i = c > 0.001f
                    ? x + kernels::solidOver(out + x, same, end - x, bgra, plus, solid_, opaque_)
                    : x;
        for (; i < end; ++i) out[i] = out[i] ? over(c, out[i]) : onClear;
    }
}

void CoverageRaster::fillSolid(QImage& target, const float rgba[4], double opacity, Blend blend) {
    SolidPaint paint(target, rgba, opacity, blend);
    sweep(paint);
}

}  // namespace pelmora
