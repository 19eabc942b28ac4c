#include "platform/imaging/CoarseGaussian.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace pelmora {
namespace {

// Below this the direct separable filter costs little.
constexpr double kMinSigma = 10;
// The coarse Gaussian's standard deviation, in blocks.
constexpr double kBlocksPerSigma = 4;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The node at or before pixel p, and how far p's centre lies past it (0...1): nodes sit at the
// blocks' centres, k h + h / 2.
std::int64_t nodeBefore(std::int64_t p, std::int64_t h, float* fraction = nullptr) {
    const std::int64_t twice = 2 * p + 1 - h;
    const std::int64_t k = floorDiv(twice, 2 * h);
    if (fraction) *fraction = float(twice - 2 * h * k) / float(2 * h);
    return k;
}

template <class Fn>
void parallelFor(int count, double pixelsEach, Fn&& fn) {
    const double stripes = std::clamp(double(count) * pixelsEach / 16384, 1.0, double(count));
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& r) {
            for (int i = r.start; i < r.end; ++i) fn(i);
        },
        stripes);
}

// Row arithmetic, element by element: every vector width gives the same numbers, so the
// wider AVX2 forms (without fused multiply-adds) serve where the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
#define PELMORA_COARSE_AVX2 1
__attribute__((target("avx2"))) void mixedAvx2(float* __restrict dst, const float* __restrict a,
                                               const float* __restrict b, float t,
                                               std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = a[i] + t * (b[i] - a[i]);
}
bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Output pixels between the nodes of `line`, two per register; returns how many it did.
__attribute__((target("avx2"))) int spreadAvx2(float* o, const float* line, const int* columns,
                                               const float* fractions, int width) {
    int x = 0;
    for (; x + 2 <= width; x += 2, o += 8) {
        const float* a0 = line + 4 * columns[x];
        const float* a1 = line + 4 * columns[x + 1];
        const __m256 left = _mm256_loadu2_m128(a1, a0), right = _mm256_loadu2_m128(a1 + 4, a0 + 4);
        const __m256 f = _mm256_set_m128(_mm_set1_ps(fractions[x + 1]), _mm_set1_ps(fractions[x]));
        _mm256_storeu_ps(o, _mm256_add_ps(left, _mm256_mul_ps(f, _mm256_sub_ps(right, left))));
    }
    return x;
}

bool hasAvx512() {
    static const bool avx512 = hasAvx2() && __builtin_cpu_supports("avx512f");
    return avx512;
}

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// spreadAvx2 four pixels per register, each pixel's two nodes read as one run of eight floats:
// the same blend, products and sums apart.
// The eight floats at a in the low half and at b in the high half.
__attribute__((target("avx512f,avx2"))) inline __m512 pair(const float* a, const float* b) {
    return _mm512_castpd_ps(_mm512_insertf64x4(
        _mm512_castpd256_pd512(_mm256_loadu_pd(reinterpret_cast<const double*>(a))),
        _mm256_loadu_pd(reinterpret_cast<const double*>(b)), 1));
}

__attribute__((target("avx512f,avx2"), optimize("fp-contract=off"))) int spreadAvx512(
    float* o, const float* line, const int* columns, const float* fractions, int width) {
    const __m512i quarters = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    int x = 0;
    for (; x + 4 <= width; x += 4, o += 16) {
        const __m512 z01 = pair(line + 4 * columns[x], line + 4 * columns[x + 1]);
        const __m512 z23 = pair(line + 4 * columns[x + 2], line + 4 * columns[x + 3]);
        const __m512 left = _mm512_shuffle_f32x4(z01, z23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m512 right = _mm512_shuffle_f32x4(z01, z23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m512 f =
            _mm512_permutexvar_ps(quarters, _mm512_castps128_ps512(_mm_loadu_ps(fractions + x)));
        _mm512_storeu_ps(o, _mm512_add_ps(left, _mm512_mul_ps(f, _mm512_sub_ps(right, left))));
    }
    return x;
}
#pragma GCC diagnostic pop
#endif

#ifdef PELMORA_COARSE_AVX2
// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// sum[i] = a[i] + b[i], or sum[i] += b[i] without a, sixteen floats to a register; returns how
// many it did.
__attribute__((target("avx512f,avx2"))) std::size_t addRowsAvx512(float* sum, const float* a,
                                                                  const float* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512 first = _mm512_loadu_ps(a ? a + i : sum + i);
        _mm512_storeu_ps(sum + i, _mm512_add_ps(first, _mm512_loadu_ps(b + i)));
    }
    return i;
}

// The means of `count` blocks of h pixels in a row from `p`, four blocks to a register: each
// block's pixels added in order from 0, then times `norm`, as the plain loop does. Returns how
// many blocks it did.
__attribute__((target("avx512f,avx2"))) int blockMeansAvx512(const float* p, float* dst, int count,
                                                             std::int64_t h, float norm) {
    const std::size_t step = std::size_t(4 * h);
    const __m512 scale = _mm512_set1_ps(norm);
    int b = 0;
    for (; b + 4 <= count; b += 4, p += 4 * step, dst += 16) {
        __m512 acc = _mm512_setzero_ps();
        for (std::int64_t m = 0; m < h; ++m) {
            const float* q = p + 4 * m;
            __m512 z = _mm512_castps128_ps512(_mm_loadu_ps(q));
            z = _mm512_insertf32x4(z, _mm_loadu_ps(q + step), 1);
            z = _mm512_insertf32x4(z, _mm_loadu_ps(q + 2 * step), 2);
            z = _mm512_insertf32x4(z, _mm_loadu_ps(q + 3 * step), 3);
            acc = _mm512_add_ps(acc, z);
        }
        _mm512_storeu_ps(dst, _mm512_mul_ps(acc, scale));
    }
    return b;
}
#pragma GCC diagnostic pop
#endif

// dst = a + t (b - a).
void mixed(float* __restrict dst, const float* __restrict a, const float* __restrict b, float t,
           std::size_t n) {
#ifdef PELMORA_COARSE_AVX2
    if (hasAvx2()) return mixedAvx2(dst, a, b, t, n);
#endif
    for (std::size_t i = 0; i < n; ++i) dst[i] = a[i] + t * (b[i] - a[i]);
}

// dst[i] = sum over t of weights[t] src[i + t tapStride], the terms added in tap order (from 0
// when `fromZero`, else from the first term), each sum kept in a register across the taps.
#ifdef PELMORA_COARSE_AVX2
__attribute__((target("avx2"))) std::size_t tapSumAvx2(float* dst, const float* src,
                                                       std::size_t tapStride,
                                                       const float* weights, int taps,
                                                       std::size_t length, bool fromZero) {
    std::size_t x = 0;
    // Four runs of eight side by side: each sum's adds wait on the one before, so independent
    // sums fill the time between them.
    for (; x + 32 <= length; x += 32) {
        const float* s = src + x;
        __m256 acc[4];
        for (int k = 0; k < 4; ++k) {
            acc[k] = _mm256_mul_ps(_mm256_set1_ps(weights[0]), _mm256_loadu_ps(s + 8 * k));
            if (fromZero) acc[k] = _mm256_add_ps(_mm256_setzero_ps(), acc[k]);
        }
        for (int t = 1; t < taps; ++t) {
            s += tapStride;
            const __m256 w = _mm256_set1_ps(weights[t]);
            for (int k = 0; k < 4; ++k) {
                acc[k] = _mm256_add_ps(acc[k], _mm256_mul_ps(w, _mm256_loadu_ps(s + 8 * k)));
            }
        }
        for (int k = 0; k < 4; ++k) _mm256_storeu_ps(dst + x + 8 * k, acc[k]);
    }
    for (; x + 8 <= length; x += 8) {
        const float* s = src + x;
        __m256 acc = _mm256_mul_ps(_mm256_set1_ps(weights[0]), _mm256_loadu_ps(s));
        if (fromZero) acc = _mm256_add_ps(_mm256_setzero_ps(), acc);
        for (int t = 1; t < taps; ++t) {
            s += tapStride;
            acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_set1_ps(weights[t]), _mm256_loadu_ps(s)));
        }
        _mm256_storeu_ps(dst + x, acc);
    }
    return x;
}
#endif

#ifdef PELMORA_COARSE_AVX2
// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// tapSumAvx2's runs sixteen floats to a register: the same terms in the same order, products
// and sums apart.
__attribute__((target("avx512f,avx2"), optimize("fp-contract=off"))) std::size_t tapSumAvx512(
    float* dst, const float* src, std::size_t tapStride, const float* weights, int taps,
    std::size_t length, bool fromZero) {
    std::size_t x = 0;
    for (; x + 64 <= length; x += 64) {
        const float* s = src + x;
        const __m512 w0 = _mm512_set1_ps(weights[0]);
        __m512 a0 = _mm512_mul_ps(w0, _mm512_loadu_ps(s)),
               a1 = _mm512_mul_ps(w0, _mm512_loadu_ps(s + 16));
        __m512 a2 = _mm512_mul_ps(w0, _mm512_loadu_ps(s + 32)),
               a3 = _mm512_mul_ps(w0, _mm512_loadu_ps(s + 48));
        if (fromZero) {
            const __m512 zero = _mm512_setzero_ps();
            a0 = _mm512_add_ps(zero, a0), a1 = _mm512_add_ps(zero, a1);
            a2 = _mm512_add_ps(zero, a2), a3 = _mm512_add_ps(zero, a3);
        }
        for (int t = 1; t < taps; ++t) {
            s += tapStride;
            const __m512 w = _mm512_set1_ps(weights[t]);
            a0 = _mm512_add_ps(a0, _mm512_mul_ps(w, _mm512_loadu_ps(s)));
            a1 = _mm512_add_ps(a1, _mm512_mul_ps(w, _mm512_loadu_ps(s + 16)));
            a2 = _mm512_add_ps(a2, _mm512_mul_ps(w, _mm512_loadu_ps(s + 32)));
            a3 = _mm512_add_ps(a3, _mm512_mul_ps(w, _mm512_loadu_ps(s + 48)));
        }
        _mm512_storeu_ps(dst + x, a0);
        _mm512_storeu_ps(dst + x + 16, a1);
        _mm512_storeu_ps(dst + x + 32, a2);
        _mm512_storeu_ps(dst + x + 48, a3);
    }
    for (; x + 16 <= length; x += 16) {
        const float* s = src + x;
        __m512 acc = _mm512_mul_ps(_mm512_set1_ps(weights[0]), _mm512_loadu_ps(s));
        if (fromZero) acc = _mm512_add_ps(_mm512_setzero_ps(), acc);
        for (int t = 1; t < taps; ++t) {
            s += tapStride;
            acc = _mm512_add_ps(acc, _mm512_mul_ps(_mm512_set1_ps(weights[t]), _mm512_loadu_ps(s)));
        }
        _mm512_storeu_ps(dst + x, acc);
    }
    return x;
}
#pragma GCC diagnostic pop
#endif

void tapSum(float* dst, const float* src, std::size_t tapStride, const float* weights, int taps,
            std::size_t length, bool fromZero) {
    std::size_t x = 0;
#ifdef PELMORA_COARSE_AVX2
    if (hasAvx512()) x = tapSumAvx512(dst, src, tapStride, weights, taps, length, fromZero);
    if (hasAvx2())
        x += tapSumAvx2(dst + x, src + x, tapStride, weights, taps, length - x, fromZero);
#endif
    for (; x < length; ++x) {
        float acc = weights[0] * src[x];
        if (fromZero) acc = 0.0f + acc;
        for (int t = 1; t < taps; ++t) acc += weights[t] * src[x + std::size_t(t) * tapStride];
        dst[x] = acc;
    }
}

}  // namespace

CoarseGaussian::CoarseGaussian(double sigma) {
    if (!(sigma >= kMinSigma) || !std::isfinite(sigma)) return;
    const double h = std::min(std::floor(sigma / kBlocksPerSigma), 4096.0);
    if (h < 2) return;
    // The block mean adds (h^2 - 1) / 12 of variance; linear interpolation between nodes adds
    // 0 at a node to h^2 / 4 midway: count it as h^2 / 8.
    const double variance = sigma * sigma - (h * h - 1) / 12 - h * h / 8;
    const double coarse = std::sqrt(variance) / h;
    step_ = int(h);
    radius_ = int(std::ceil(3 * coarse));
    reach_ = std::int64_t(radius_ + 2) * step_;
    kernel_.resize(std::size_t(2 * radius_ + 1));
    double sum = 0;
    for (int t = -radius_; t <= radius_; ++t) {
        const double w = std::exp(-0.5 * t * t / (coarse * coarse));
        kernel_[std::size_t(t + radius_)] = float(w);
        sum += w;
    }
    for (float& w : kernel_) w = float(w / sum);
}

// Grids of nodes let go by their last holder, kept for the next render.
class RowsPool {
public:
    static RowsPool& shared() {
        static RowsPool* pool = new RowsPool;
        return *pool;
    }
    std::shared_ptr<CoarseGaussian::Rows> acquire() {
        std::unique_ptr<CoarseGaussian::Rows> rows;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                rows = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        if (!rows) rows = std::make_unique<CoarseGaussian::Rows>();
        return std::shared_ptr<CoarseGaussian::Rows>(
            rows.release(), [this](CoarseGaussian::Rows* r) {
                std::unique_ptr<CoarseGaussian::Rows> back(r);
                std::lock_guard lock(mutex_);
                if (idle_.size() < kKept) idle_.push_back(std::move(back));
            });
    }

    void clear() {
        std::lock_guard lock(mutex_);
        idle_.clear();
    }

private:
    static constexpr std::size_t kKept = 8;
    std::mutex mutex_;
    std::vector<std::unique_ptr<CoarseGaussian::Rows>> idle_;
};

void CoarseGaussian::apply(const Tile& in, const Tile& out, bool repeatEdges) const {
    const std::shared_ptr<const Rows> rows = prepare(in, out.rect, repeatEdges);
    parallelFor(out.pixels.rows, double(out.pixels.cols),
                [&](int row) { rows->makeRow(row, row + 1, out.pixels.ptr<float>(row)); });
}

void CoarseGaussian::releaseIdleGrids() {
    RowsPool::shared().clear();
}

std::shared_ptr<const CoarseGaussian::Rows> CoarseGaussian::prepare(const Tile& in,
                                                                    const PixelRect& outRect,
                                                                    bool repeatEdges) const {
    std::shared_ptr<Rows> made = RowsPool::shared().acquire();
    const std::int64_t h = step_;
    const int R = radius_;
    // The nodes the output interpolates between, and the blocks their Gaussian reads.
    const std::int64_t nx0 = nodeBefore(outRect.x, h),
                       nx1 = nodeBefore(outRect.maxX() - 1, h) + 1;
    const std::int64_t ny0 = nodeBefore(outRect.y, h),
                       ny1 = nodeBefore(outRect.maxY() - 1, h) + 1;
    const std::int64_t bx0 = nx0 - R, by0 = ny0 - R;
    const int nw = int(nx1 - nx0 + 1), nh = int(ny1 - ny0 + 1);
    const int bw = nw + 2 * R, bh = nh + 2 * R;

    thread_local std::vector<float> blocks, across;
    std::vector<float>& nodes = made->nodes_;
    std::vector<float>& fractions = made->fractions_;
    std::vector<int>& columns = made->columns_;
    // Every block row is written below, with zeros where no pixel falls.
    blocks.resize(std::size_t(bw) * std::size_t(bh) * 4);
    across.resize(std::size_t(nw) * std::size_t(bh) * 4);
    nodes.resize(std::size_t(nw) * std::size_t(nh) * 4);

    // The pixels that read as something: the tile, or with repeated edges the whole reach.
    const PixelRect area = repeatEdges ? outRect.grown(reach_) : in.rect;
    // Block means: each block row sums its pixel rows, then its runs of h columns.
    const std::int64_t px0 = std::max(bx0 * h, area.x);
    const std::int64_t px1 = std::min((bx0 + bw) * h, area.maxX());
    // The tile's own columns among them; the others repeat its first or last.
    const std::int64_t qx0 = std::max(px0, in.rect.x), qx1 = std::min(px1, in.rect.maxX());
    const float norm = 1.0f / float(h * h);
    float* const blockData = blocks.data();
    if (!(px1 > px0 && qx1 > qx0 && !in.rect.isEmpty())) {
        std::fill(blocks.begin(), blocks.end(), 0.0f);
    } else {
        parallelFor(bh, double(h * (px1 - px0)), [&](int j) {
            const std::int64_t ky = by0 + j;
            const std::int64_t y0 = std::max(ky * h, area.y);
            const std::int64_t y1 = std::min(ky * h + h, area.maxY());
            if (y0 >= y1) {
                float* row = blockData + std::size_t(j) * std::size_t(bw) * 4;
                std::fill(row, row + std::size_t(bw) * 4, 0.0f);
                return;
            }
            auto rowAt = [&](std::int64_t y) {
                return in.row(std::clamp(y, in.rect.y, in.rect.maxY() - 1)) +
                       (qx0 - in.rect.x) * 4;
            };
            thread_local std::vector<float> line;
            const std::size_t n = std::size_t(qx1 - qx0) * 4;
            line.resize(n);
            float* sum = line.data();
            // The first two rows summed as they are read (what a copy and an add would give).
            const float* first = rowAt(y0);
            std::int64_t y = y0 + 1;
            const bool wide = hasAvx512();
            if (y < y1) {
                const float* second = rowAt(y++);
                std::size_t i = wide ? addRowsAvx512(sum, first, second, n) : 0;
                for (; i < n; ++i) sum[i] = first[i] + second[i];
            } else {
                std::copy(first, first + n, sum);
            }
            for (; y < y1; ++y) {
                const float* s = rowAt(y);
                std::size_t i = wide ? addRowsAvx512(sum, nullptr, s, n) : 0;
                for (; i < n; ++i) sum[i] += s[i];
            }
            float* dst = blockData + std::size_t(j) * std::size_t(bw) * 4;
            // Blocks whose pixels all lie in the tile and in the area, four at a time.
            const std::int64_t inFirst = std::max(px0, qx0), inEnd = std::min(px1, qx1);
            for (int b = 0; b < bw;) {
                const std::int64_t start = (bx0 + b) * h;
                if (wide && start >= inFirst && start + 4 * h <= inEnd) {
                    const int run = int(std::min<std::int64_t>(bw - b, (inEnd - start) / h));
                    const int done =
                        blockMeansAvx512(sum + (start - qx0) * 4, dst + 4 * b, run, h, norm);
                    if (done > 0) {
                        b += done;
                        continue;
                    }
                }
                const std::int64_t c0 = std::max((bx0 + b) * h, px0);
                const std::int64_t c1 = std::min((bx0 + b) * h + h, px1);
                float acc[4] = {0, 0, 0, 0};
                for (std::int64_t c = c0; c < c1; ++c) {
                    const float* p = sum + (std::clamp(c, qx0, qx1 - 1) - qx0) * 4;
                    for (int k = 0; k < 4; ++k) acc[k] += p[k];
                }
                for (int k = 0; k < 4; ++k) dst[4 * b + k] = acc[k] * norm;
                ++b;
            }
        });
    }

    // The coarse Gaussian, across then down; each tap adds a shifted row, so the sums of
    // neighbouring nodes proceed side by side instead of one long chain per node.
    const float* const kernel = kernel_.data();
    float* const acrossData = across.data();
    parallelFor(bh, double(nw * (2 * R + 1)), [&](int j) {
        const float* src = blockData + std::size_t(j) * std::size_t(bw) * 4;
        float* dst = acrossData + std::size_t(j) * std::size_t(nw) * 4;
        const std::size_t length = std::size_t(nw) * 4;
        tapSum(dst, src, 4, kernel, 2 * R + 1, length, false);
    });
    float* const nodeData = nodes.data();
    const std::size_t stride = std::size_t(nw) * 4;
    parallelFor(nh, double(nw * (2 * R + 1)), [&](int r) {
        tapSum(nodeData + std::size_t(r) * stride, acrossData + std::size_t(r) * stride, stride,
               kernel, 2 * R + 1, stride, true);
    });

    // Back to pixels (makeRow): between two node rows, then between two node columns.
    const int width = int(outRect.width);
    columns.resize(std::size_t(width));
    fractions.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) {
        float f = 0;
        columns[std::size_t(x)] = int(nodeBefore(outRect.x + x, h, &f) - nx0);
        fractions[std::size_t(x)] = f;
    }
    made->rect_ = outRect;
    made->step_ = h;
    made->ny0_ = ny0;
    made->stride_ = stride;
    return made;
}

const float* CoarseGaussian::Rows::makeRow(int row, int, float* const out) const {
    float* o = out;
    const std::int64_t h = step_;
    const int width = int(rect_.width);
    const std::size_t stride = stride_;
    float fy = 0;
    const std::int64_t y = rect_.maxY() - 1 - row;
    const std::size_t r = std::size_t(nodeBefore(y, h, &fy) - ny0_);
    thread_local std::vector<float> line;
    line.resize(stride);
    const float* lo = nodes_.data() + r * stride;
    const float* hi = lo + stride;
    mixed(line.data(), lo, hi, fy, stride);
    const int* const columnData = columns_.data();
    const float* const fractionData = fractions_.data();
    int x = 0;
#ifdef PELMORA_COARSE_AVX2
    if (hasAvx512()) {
        x = spreadAvx512(o, line.data(), columnData, fractionData, width);
        o += 4 * x;
    }
    if (hasAvx2()) {
        const int done = spreadAvx2(o, line.data(), columnData + x, fractionData + x, width - x);
        x += done;
        o += 4 * done;
    }
#endif
    for (; x < width; ++x, o += 4) {
        const float* a = line.data() + 4 * columnData[x];
        const float fx = fractionData[x];
#if defined(__SSE2__)
        const __m128 left = _mm_loadu_ps(a), right = _mm_loadu_ps(a + 4);
        _mm_storeu_ps(o, _mm_add_ps(left, _mm_mul_ps(_mm_set1_ps(fx), _mm_sub_ps(right, left))));
#else
        for (int k = 0; k < 4; ++k) o[k] = a[k] + fx * (a[4 + k] - a[k]);
#endif
    }
    return out;
}

void stripedGaussianBlur(const cv::Mat& src, cv::Mat dst, int size, double sigma, int border) {
    const int rows = src.rows;
    const int stripes = std::clamp(rows / std::max(size, 32), 1, cv::getNumThreads());
    cv::parallel_for_(
        cv::Range(0, stripes),
        [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                const int begin = rows * k / stripes, end = rows * (k + 1) / stripes;
                cv::Mat part = dst.rowRange(begin, end);
                cv::GaussianBlur(src.rowRange(begin, end), part, cv::Size(size, size), sigma,
                                 sigma, border);
            }
        },
        stripes);
}

}  // namespace pelmora
