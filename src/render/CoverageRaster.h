#pragma once
// An antialiased scanline rasterizer for the shape and posed-glyph drawers: accumulates the
// signed area of a path's edges per pixel and turns it into coverage (non-zero winding). It
// never hands work to other threads, so thousands of small fills (glyph samples) and fills of
// many thousand spans (decorative shapes) cost only their pixels. The accumulation buffer is
// kept per thread, so a warm drawer allocates nothing.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include "platform/imaging/kernels/CoverageKernels.h"

namespace pelmora {

class CoverageRaster {
public:
    // Starts a fill clipped to `clip` (pixels; within the target bitmap).
    explicit CoverageRaster(const QRect& clip);
    ~CoverageRaster();
    CoverageRaster(const CoverageRaster&) = delete;
    CoverageRaster& operator=(const CoverageRaster&) = delete;

    // Adds the closed polygons of a path mapped by `transform` to pixels.
    void addPath(const QPainterPath& path, const QTransform& transform);
    // Adds closed polygons (points already in pixels).
    void addPolygon(const QPointF* points, std::size_t count);
    // What the polygons added from now on weigh: copies of one shape added at weights w_k
    // give coverage sum(w_k x c_k), capped at 1 (the copies' opacities add up).
    void setWeight(float weight) { weight_ = weight; }

    // Hands the coverage (0...1) to `paint` row by row and clears the buffer: blocks where
    // an edge passed as paint.span(y, x0, x1, coverage) (coverage[i] for column x0 + i), the
    // stretches between them, whose coverage is constant, as paint.run(y, x0, x1, c) when c
    // is above 0.001.
    template <class Paint>
    void sweep(Paint& paint);

    // Premultiplied colour (0...1 components) composited with coverage x opacity: source over
    // or added (plus-lighter).
    enum class Blend { over, plus };
    void fillSolid(QImage& target, const float rgba[4], double opacity, Blend blend);
    // Colours from `rows.pixels(y, x0, x1, out)` (premultiplied ARGB32) composited over with
    // coverage.
    template <class Rows>
    void fillRows(QImage& target, const Rows& rows);

    // The painters of fillSolid and fillRows, for coverage swept elsewhere: span() paints
    // x0...x1 - 1 of row y at coverage[i], run() at one coverage.
    struct SolidPaint;
    template <class Rows>
    struct RowsPaint;

private:
    // Columns are swept in blocks of this many (a multiple of four, the vector width).
    static constexpr int kBlock = 32;
    // The running sum of `count` accumulated areas after `carry` as coverage (its magnitude,
    // at most 1), clearing them; answers the sum at the end.
    static float runningCoverage(float* line, float* coverage, int count, float carry);
    // s × c + d × (1 − alpha(s) × c), premultiplied bytes, rounded.
    static QRgb blendOver(QRgb s, float c, QRgb d);
    // blendOver onto a clear pixel.
    static QRgb overClear(QRgb s, float c);
    void addEdge(double x0, double y0, double x1, double y1);
    template <bool Tracked>
    void accumulate(double x0, double y0, double x1, double y1);
    // Notes that cells x0...x1 (0 <= x0 <= x1) of row y took area.
    void mark(int y, int x0, int x1) {
        std::uint64_t* words = marks_->data() + std::size_t(y) * std::size_t(markWords_);
        for (unsigned b = unsigned(x0) / kBlock, last = unsigned(x1) / kBlock; b <= last; ++b)
            words[b >> 6] |= std::uint64_t(1) << (b & 63);
    }
    bool marked(const std::uint64_t* words, int x0, int x1) const {
        for (unsigned b = unsigned(x0) / kBlock, last = unsigned(x1) / kBlock; b <= last; ++b)
            if (words[b >> 6] & (std::uint64_t(1) << (b & 63))) return true;
        return false;
    }

    QRect clip_;
    float weight_ = 1;
    int stride_ = 0;
    std::vector<float>* acc_ = nullptr;
    // One bit per block of kBlock cells of each row that took area; kept only for clips a few
    // blocks wide (in a narrow one nearly every block of a touched row takes area).
    bool tracked_ = false;
    int markWords_ = 0;
    std::vector<std::uint64_t>* marks_ = nullptr;
    std::vector<float>* row_ = nullptr;  // a row's coverage in a narrow clip
    // The touched cells; empty while maxY_ < minY_.
    int minY_ = INT_MAX, maxY_ = INT_MIN;
    int minX_ = INT_MAX, maxX_ = INT_MIN;
};

template <class Paint>
void CoverageRaster::sweep(Paint& paint) {
    if (maxY_ < minY_) return;
    const int lo = std::max(minX_, 0), hi = std::min(maxX_ + 2, stride_);
    const int shown = std::min(hi, clip_.width());
    alignas(16) float coverage[kBlock];
    if (!tracked_) {
        // A narrow clip: each touched row in one pass.
        std::vector<float>& row = *row_;
        if (row.size() < std::size_t(std::max(hi - lo, 1))) row.resize(std::size_t(hi - lo));
        for (int y = minY_; y <= maxY_; ++y) {
            float* line = acc_->data() + std::size_t(y) * std::size_t(stride_);
            runningCoverage(line + lo, row.data(), hi - lo, 0);
            if (shown > lo)
                paint.span(clip_.top() + y, clip_.left() + lo, clip_.left() + shown, row.data());
        }
        minY_ = minX_ = INT_MAX;
        maxY_ = maxX_ = INT_MIN;
        return;
    }
    for (int y = minY_; y <= maxY_; ++y) {
        std::uint64_t* words = marks_->data() + std::size_t(y) * std::size_t(markWords_);
        bool any = false;
        for (int i = 0; i < markWords_ && !any; ++i) any = words[i] != 0;
        if (!any) continue;
        float* line = acc_->data() + std::size_t(y) * std::size_t(stride_);
        const int py = clip_.top() + y;
        // Blocks start at lo, so the sums run in the same groups of four as one pass would.
        float carry = 0;
        int runStart = lo;
        float runCoverage = 0;
        for (int x = lo; x < hi; x += kBlock) {
            const int end = std::min(x + kBlock, hi);
            if (!marked(words, x, end - 1)) continue;
            if (runStart < std::min(x, shown) && runCoverage > 0.001f)
                paint.run(py, clip_.left() + runStart, clip_.left() + std::min(x, shown),
                          runCoverage);
            carry = runningCoverage(line + x, coverage, end - x, carry);
            if (x < shown)
                paint.span(py, clip_.left() + x, clip_.left() + std::min(end, shown), coverage);
            runStart = end;
            const float c = carry < 0 ? -carry : carry;
            runCoverage = c > 1 ? 1 : c;
        }
        if (runStart < shown && runCoverage > 0.001f)
            paint.run(py, clip_.left() + runStart, clip_.left() + shown, runCoverage);
        std::fill(words, words + markWords_, std::uint64_t(0));
    }
    minY_ = minX_ = INT_MAX;
    maxY_ = maxX_ = INT_MIN;
}

struct CoverageRaster::SolidPaint {
    SolidPaint(QImage& target, const float rgba[4], double opacity, Blend blend);
    // Onto pixels already detached (several painters on several threads at once).
    SolidPaint(uchar* bits, qsizetype stride, const float rgba[4], double opacity, Blend blend);
    void span(int y, int x0, int x1, const float* coverage);
    void run(int y, int x0, int x1, float c);

private:
    // The colour at coverage c over the pixel d.
    QRgb over(float c, QRgb d) const;
    QRgb* line(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }

    uchar* bits_;  // the target's, detached once
    qsizetype stride_;
    Blend blend_;
    float r_, g_, b_, a_;  // premultiplied, 0...255
    QRgb solid_;
    bool opaque_;
};

template <class Rows>
struct CoverageRaster::RowsPaint {
    uchar* bits;  // the target's, detached once
    qsizetype stride;
    const Rows& rows;
    QRgb colors[kBlock];
    RowsPaint(QImage& target, const Rows& rows)
        : bits(target.bits()), stride(target.bytesPerLine()), rows(rows) {}
    QRgb* line(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
    void span(int y, int x0, int x1, const float* coverage) {
        // Edges leave much of a block clear: colours only from the first to the last pixel
        // with coverage.
        int first = x0, last = x1;
        while (first < last && !(coverage[first - x0] > 0.001f)) ++first;
        while (last > first && !(coverage[last - 1 - x0] > 0.001f)) --last;
        QRgb* out = line(y);
        for (int x = first; x < last; x += kBlock) {
            const int end = std::min(x + kBlock, last);
            rows.pixels(y, x, end, colors);
            const float* c = coverage + (x - x0);
            for (int i = kernels::colorsOver(out + x, colors, c, end - x); i < end - x; ++i)
                put(out[x + i], colors[i], c[i]);
        }
    }
    void run(int y, int x0, int x1, float c) {
        QRgb* out = line(y);
        if (c >= 0.999f && rows.opaque()) {
            // Every pixel takes its colour whole.
            rows.pixels(y, x0, x1, out + x0);
            return;
        }
        float same[kBlock];
        std::fill(same, same + kBlock, c);
        for (int x = x0; x < x1; x += kBlock) {
            const int end = std::min(x + kBlock, x1);
            rows.pixels(y, x, end, colors);
            for (int i = kernels::colorsOver(out + x, colors, same, end - x); i < end - x; ++i)
                put(out[x + i], colors[i], c);
        }
    }
    static void put(QRgb& out, QRgb s, float c) {
        if (c <= 0.001f) return;
        if (c >= 0.999f && qAlpha(s) == 255) {
            out = s;
            return;
        }
        out = out ? blendOver(s, c, out) : overClear(s, c);
    }
};

template <class Rows>
void CoverageRaster::fillRows(QImage& target, const Rows& rows) {
    RowsPaint<Rows> paint(target, rows);
    sweep(paint);
}

inline QRgb CoverageRaster::overClear(QRgb s, float c) {
    // blendOver with d = 0: its destination term adds 0.
    return blendOver(s, c, 0);
}

inline QRgb CoverageRaster::blendOver(QRgb s, float c, QRgb d) {
    const float keep = 1 - qAlpha(s) * c / 255;
    // Held to 0...255 as the kernels hold a byte (a colour above its alpha can pass 255).
    const auto byte = [](float v) { return std::clamp(int(v), 0, 255); };
    return qRgba(byte(qRed(s) * c + qRed(d) * keep + 0.5f),
                 byte(qGreen(s) * c + qGreen(d) * keep + 0.5f),
                 byte(qBlue(s) * c + qBlue(d) * keep + 0.5f),
                 byte(qAlpha(s) * c + qAlpha(d) * keep + 0.5f));
}

}  // namespace pelmora
