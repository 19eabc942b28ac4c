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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Hands each touched row's coverage to `row(y, x0, x1, coverage)` (coverage[i] for column
    // x0 + i, 0...1) and clears the buffer.
    template <class Row>
    void finish(Row row);

    // Premultiplied colour (0...1 components) composited with coverage x opacity: source over
    // or added (plus-lighter).
    enum class Blend { over, plus };
    void fillSolid(QImage& target, const float rgba[4], double opacity, Blend blend);
    // Colours from `rows(y, x0, x1, out)` (premultiplied ARGB32) composited over with coverage.
    template <class Rows>
    void fillRows(QImage& target, const Rows& rows);

private:
    // The running sum of `count` accumulated areas as coverage (its magnitude, at most 1),
    // clearing them.
    static void runningCoverage(float* line, float* coverage, int count);
    // s × c + d × (1 − alpha(s) × c), premultiplied bytes, rounded.
    static QRgb blendOver(QRgb s, float c, QRgb d);
    void addEdge(double x0, double y0, double x1, double y1);
    void accumulate(double x0, double y0, double x1, double y1);

    QRect clip_;
    float weight_ = 1;
    int stride_ = 0;
    std::vector<float>* acc_ = nullptr;
    // The touched cells; empty while maxY_ < minY_.
    int minY_ = INT_MAX, maxY_ = INT_MIN;
    int minX_ = INT_MAX, maxX_ = INT_MIN;
    std::vector<float>* row_ = nullptr;
};

template <class Row>
void CoverageRaster::finish(Row row) {
    if (maxY_ < minY_) return;
    const int lo = std::max(minX_, 0), hi = std::min(maxX_ + 2, stride_);
    const int shown = std::min(hi, clip_.width());
    std::vector<float>& coverage = *row_;
    if (coverage.size() < std::size_t(std::max(hi - lo, 1))) coverage.resize(std::size_t(hi - lo));
    for (int y = minY_; y <= maxY_; ++y) {
        float* line = acc_->data() + std::size_t(y) * std::size_t(stride_);
        runningCoverage(line + lo, coverage.data(), hi - lo);
        if (shown > lo)
            row(clip_.top() + y, clip_.left() + lo, clip_.left() + shown, coverage.data());
    }
    minY_ = minX_ = INT_MAX;
    maxY_ = maxX_ = INT_MIN;
}

template <class Rows>
void CoverageRaster::fillRows(QImage& target, const Rows& rows) {
    finish([&](int y, int x0, int x1, const float* coverage) {
        QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const float c = coverage[x - x0];
            if (c <= 0.001f) continue;
            const QRgb s = rows.at(x, y);
            if (c >= 0.999f && qAlpha(s) == 255) {
                out[x] = s;
                continue;
            }
            out[x] = blendOver(s, c, out[x]);
        }
    });
}

inline QRgb CoverageRaster::blendOver(QRgb s, float c, QRgb d) {
#if defined(__SSE2__)
    // The four channels at once, with the same float steps as one at a time.
    const __m128i zero = _mm_setzero_si128();
    const auto channels = [&](QRgb v) {
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero));
    };
    const __m128 result = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(channels(s), _mm_set1_ps(c)),
                   _mm_mul_ps(channels(d), _mm_set1_ps(1 - qAlpha(s) * c / 255))),
        _mm_set1_ps(0.5f));
    const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(result), zero);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
#else
    const float keep = 1 - qAlpha(s) * c / 255;
    return qRgba(int(qRed(s) * c + qRed(d) * keep + 0.5f),
                 int(qGreen(s) * c + qGreen(d) * keep + 0.5f),
                 int(qBlue(s) * c + qBlue(d) * keep + 0.5f),
                 int(qAlpha(s) * c + qAlpha(d) * keep + 0.5f));
#endif
}

}  // namespace pelmora
