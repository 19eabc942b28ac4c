#include "render/CoverageRaster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELMORA_SPAN_AVX2 1
#endif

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

#ifdef PELMORA_SPAN_AVX2
// SolidPaint::span's four-pixel step with two pixels per register: each lane takes the very
// multiplications, additions, clamp and truncation of the 128-bit step (no fused
// multiply-add), so the bytes are the same. Returns where it stopped.
__attribute__((target("avx2"))) int solidSpanAvx2(QRgb* out, const float* coverage, int x0, int x,
                                                  int x1, const float bgra[4], bool plus,
                                                  QRgb solidPixel, bool opaquePaint) {
    const __m128 alpha = _mm_set1_ps(bgra[3]), one = _mm_set1_ps(1), top = _mm_set1_ps(255),
                 none = _mm_set1_ps(0.001f), whole = _mm_set1_ps(0.999f);
    const __m256 colour =
        _mm256_setr_ps(bgra[0], bgra[1], bgra[2], bgra[3], bgra[0], bgra[1], bgra[2], bgra[3]);
    const __m256 half8 = _mm256_set1_ps(0.5f), top8 = _mm256_set1_ps(255);
    const __m256i first = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i second = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    const __m128i solid = _mm_set1_epi32(int(solidPixel));
    const __m128i opaque = _mm_set1_epi32(opaquePaint ? -1 : 0);
    for (; x + 4 <= x1; x += 4) {
        const __m128 c = _mm_loadu_ps(coverage + (x - x0));
        const __m128i empty = _mm_castps_si128(_mm_cmple_ps(c, none));
        if (_mm_movemask_ps(_mm_castsi128_ps(empty)) == 15) continue;
        const __m128 keep = plus ? one : _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(alpha, c), top));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m256 c8 = _mm256_castps128_ps256(c), k8 = _mm256_castps128_ps256(keep);
        const __m256 lowPixels = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(d));
        const __m256 highPixels = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(d, 8)));
        const __m256 v01 =
            _mm256_add_ps(_mm256_mul_ps(colour, _mm256_permutevar8x32_ps(c8, first)),
                          _mm256_mul_ps(lowPixels, _mm256_permutevar8x32_ps(k8, first)));
        const __m256 v23 =
            _mm256_add_ps(_mm256_mul_ps(colour, _mm256_permutevar8x32_ps(c8, second)),
                          _mm256_mul_ps(highPixels, _mm256_permutevar8x32_ps(k8, second)));
        const __m256i w01 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_add_ps(v01, half8), top8));
        const __m256i w23 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_add_ps(v23, half8), top8));
        // Lanes hold pixels 0 and 2, then 1 and 3: packed, then put back in order.
        const __m256i words = _mm256_packs_epi32(w01, w23);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        __m128i result = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, order));
        const __m128i full = _mm_and_si128(opaque, _mm_castps_si128(_mm_cmpge_ps(c, whole)));
        result = _mm_or_si128(_mm_and_si128(full, solid), _mm_andnot_si128(full, result));
        result = _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, result));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
    }
    return x;
}
#endif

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
    int x = 0;
#if defined(__SSE2__)
    // Four at a time: the sums within the four, then the carry of everything before them.
    const __m128 signBit = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f);
    __m128 carry = _mm_set1_ps(before);
    for (; x + 4 <= count; x += 4) {
        __m128 v = _mm_loadu_ps(line + x);
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, carry);
        carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        _mm_storeu_ps(line + x, _mm_setzero_ps());
        _mm_storeu_ps(coverage + x, _mm_min_ps(_mm_andnot_ps(signBit, v), one));
    }
    float sum = _mm_cvtss_f32(carry);
#else
    float sum = before;
#endif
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
#if defined(__SSE2__)
        // A narrow clip's rows lie close together and stay in the cache.
        if (Tracked && y + kAhead < yEnd) {
            const double ax = std::clamp(x + aheadX, 0.0, w);
            _mm_prefetch(reinterpret_cast<const char*>(line + kAhead * std::size_t(stride_) +
                                                       std::size_t(ax)),
                         _MM_HINT_T0);
        }
#endif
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
#if defined(__SSE2__)
    if (!d) {
        // byte() of each channel × c, four at once.
        const __m128 v = _mm_min_ps(
            _mm_add_ps(_mm_mul_ps(_mm_setr_ps(b, g, r, a), _mm_set1_ps(c)), _mm_set1_ps(0.5f)),
            _mm_set1_ps(255));
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), _mm_setzero_si128());
        return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(words, _mm_setzero_si128())));
    }
#else
    if (!d) return qRgba(byte(r * c), byte(g * c), byte(b * c), byte(a * c));
#endif
#if defined(__SSE2__)
    // The four channels at once, with the same float steps as below. Blue, green, red,
    // alpha: the order of a QRgb in memory.
    const __m128i zero = _mm_setzero_si128();
    const __m128 dv = _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d)), zero), zero));
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(b, g, r, a), _mm_set1_ps(c)),
                                _mm_mul_ps(dv, _mm_set1_ps(1 - a * c / 255)));
    const __m128i words = _mm_packs_epi32(
        _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255))), zero);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
#else
    const float keep = 1 - a * c / 255;
    return qRgba(byte(r * c + qRed(d) * keep), byte(g * c + qGreen(d) * keep),
                 byte(b * c + qBlue(d) * keep), byte(a * c + qAlpha(d) * keep));
#endif
}

void CoverageRaster::SolidPaint::span(int y, int x0, int x1, const float* coverage) {
    QRgb* out = line(y);
    int x = x0;
#ifdef PELMORA_SPAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        const float bgra[4] = {b_, g_, r_, a_};
        x = solidSpanAvx2(out, coverage, x0, x, x1, bgra, blend_ == Blend::plus, solid_, opaque_);
    }
#endif
#if defined(__SSE2__)
    {
        // Four pixels at a time without branches: over()'s steps for each (on a clear pixel
        // its destination term adds 0; added, the destination is kept whole, × 1), then the
        // solid colour where it covers whole and the pixel kept where there is no coverage.
        const bool plus = blend_ == Blend::plus;
        const __m128i zero = _mm_setzero_si128();
        const __m128 colour = _mm_setr_ps(b_, g_, r_, a_), alpha = _mm_set1_ps(a_),
                     one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255),
                     none = _mm_set1_ps(0.001f), whole = _mm_set1_ps(0.999f);
        const __m128i solid = _mm_set1_epi32(int(solid_));
        const __m128i opaque = _mm_set1_epi32(opaque_ ? -1 : 0);
        for (; x + 4 <= x1; x += 4) {
            const __m128 c = _mm_loadu_ps(coverage + (x - x0));
            const __m128i empty = _mm_castps_si128(_mm_cmple_ps(c, none));
            if (_mm_movemask_ps(_mm_castsi128_ps(empty)) == 15) continue;
            const __m128 keep = plus ? one : _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(alpha, c), top));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            const __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
            const __m128i channels[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                         _mm_unpacklo_epi16(hi, zero),
                                         _mm_unpackhi_epi16(hi, zero)};
            alignas(16) float cs[4], ks[4];
            _mm_store_ps(cs, c);
            _mm_store_ps(ks, keep);
            __m128i words[4];
            for (int i = 0; i < 4; ++i) {
                const __m128 v =
                    _mm_add_ps(_mm_mul_ps(colour, _mm_set1_ps(cs[i])),
                               _mm_mul_ps(_mm_cvtepi32_ps(channels[i]), _mm_set1_ps(ks[i])));
                words[i] = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(v, half), top));
            }
            __m128i result = _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]),
                                              _mm_packs_epi32(words[2], words[3]));
            const __m128i full = _mm_and_si128(opaque, _mm_castps_si128(_mm_cmpge_ps(c, whole)));
            result = _mm_or_si128(_mm_and_si128(full, solid), _mm_andnot_si128(full, result));
            result = _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, result));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
        }
    }
#endif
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
    const QRgb onClear = over(c, 0);
    for (int x = x0; x < x1; ++x) out[x] = out[x] ? over(c, out[x]) : onClear;
}

void CoverageRaster::fillSolid(QImage& target, const float rgba[4], double opacity, Blend blend) {
    SolidPaint paint(target, rgba, opacity, blend);
    sweep(paint);
}

}  // namespace pelmora
