#include "platform/imaging/ExactGaussian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELMORA_EXACT_GAUSSIAN 1
#endif

namespace pelmora {
namespace {

#ifdef PELMORA_EXACT_GAUSSIAN
#define PELMORA_FMA512 __attribute__((target("avx512f,avx2,fma")))

bool processorFits() {
    // OpenCV's own view of the processor too: its features can be switched off from the
    // environment, and then it runs another path.
    static const bool fits = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") &&
                             __builtin_cpu_supports("fma") &&
                             cv::checkHardwareSupport(CV_CPU_AVX2) &&
                             cv::checkHardwareSupport(CV_CPU_FMA3);
    return fits;
}

// One row's pass over n floats (a multiple of 4): out[j] = the sum over taps t of
// k[t] padded[j + 4 t], in tap order by fused multiply-adds from +0, as OpenCV's eight-float
// loop sums them; floats from `plainFrom` on (the last four of an odd width, beyond its
// eights) start from their first product instead, as its plain tail does.
PELMORA_FMA512 void rowPass(const float* padded, float* out, int n, int plainFrom, const float* k,
                            int taps) {
    const int vectorEnd = std::clamp(plainFrom, 0, n);
    int j = 0;
    // Four sums side by side, each in its own register.
    for (; j + 64 <= vectorEnd; j += 64) {
        __m512 s0 = _mm512_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        const float* p = padded + j;
        for (int t = 0; t < taps; ++t, p += 4) {
            const __m512 w = _mm512_set1_ps(k[t]);
            s0 = _mm512_fmadd_ps(_mm512_loadu_ps(p), w, s0);
            s1 = _mm512_fmadd_ps(_mm512_loadu_ps(p + 16), w, s1);
            s2 = _mm512_fmadd_ps(_mm512_loadu_ps(p + 32), w, s2);
            s3 = _mm512_fmadd_ps(_mm512_loadu_ps(p + 48), w, s3);
        }
        _mm512_storeu_ps(out + j, s0);
        _mm512_storeu_ps(out + j + 16, s1);
        _mm512_storeu_ps(out + j + 32, s2);
        _mm512_storeu_ps(out + j + 48, s3);
    }
    for (; j < vectorEnd; j += 16) {
        const int left = vectorEnd - j;
        const __mmask16 m = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
        __m512 s = _mm512_setzero_ps();
        const float* p = padded + j;
        for (int t = 0; t < taps; ++t, p += 4)
            s = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(m, p), _mm512_set1_ps(k[t]), s);
        _mm512_mask_storeu_ps(out + j, m, s);
    }
    for (j = vectorEnd; j < n; ++j) {
        float s = k[0] * padded[j];
        for (int t = 1; t < taps; ++t) s = std::fma(k[t], padded[j + 4 * t], s);
        out[j] = s;
    }
}

// One output row from the row passes of the rows around it (rows[r] its own, rows[r - t] and
// rows[r + t] the rows t above and below): the centre times its weight from +0, then each
// mirrored pair added and multiplied in by a fused multiply-add, nearest pair first.
PELMORA_FMA512 void columnPass(const float* const* rows, float* out, int n, const float* k, int r) {
    int j = 0;
    const __m512 centre = _mm512_set1_ps(k[r]), zero = _mm512_setzero_ps();
    for (; j + 64 <= n; j += 64) {
        const float* c = rows[r] + j;
        __m512 s0 = _mm512_fmadd_ps(_mm512_loadu_ps(c), centre, zero);
        __m512 s1 = _mm512_fmadd_ps(_mm512_loadu_ps(c + 16), centre, zero);
        __m512 s2 = _mm512_fmadd_ps(_mm512_loadu_ps(c + 32), centre, zero);
        __m512 s3 = _mm512_fmadd_ps(_mm512_loadu_ps(c + 48), centre, zero);
        for (int t = 1; t <= r; ++t) {
            const __m512 w = _mm512_set1_ps(k[r + t]);
            const float* below = rows[r + t] + j;
            const float* above = rows[r - t] + j;
            s0 = _mm512_fmadd_ps(_mm512_add_ps(_mm512_loadu_ps(below), _mm512_loadu_ps(above)), w,
                                 s0);
            s1 = _mm512_fmadd_ps(
                _mm512_add_ps(_mm512_loadu_ps(below + 16), _mm512_loadu_ps(above + 16)), w, s1);
            s2 = _mm512_fmadd_ps(
                _mm512_add_ps(_mm512_loadu_ps(below + 32), _mm512_loadu_ps(above + 32)), w, s2);
            s3 = _mm512_fmadd_ps(
                _mm512_add_ps(_mm512_loadu_ps(below + 48), _mm512_loadu_ps(above + 48)), w, s3);
        }
        _mm512_storeu_ps(out + j, s0);
        _mm512_storeu_ps(out + j + 16, s1);
        _mm512_storeu_ps(out + j + 32, s2);
        _mm512_storeu_ps(out + j + 48, s3);
    }
    for (; j < n; j += 16) {
        const __mmask16 m = n - j >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - j)) - 1);
        __m512 s = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(m, rows[r] + j), centre, zero);
        for (int t = 1; t <= r; ++t) {
            const __m512 pair = _mm512_add_ps(_mm512_maskz_loadu_ps(m, rows[r + t] + j),
                                              _mm512_maskz_loadu_ps(m, rows[r - t] + j));
            s = _mm512_fmadd_ps(pair, _mm512_set1_ps(k[r + t]), s);
        }
        _mm512_mask_storeu_ps(out + j, m, s);
    }
}
#undef PELMORA_FMA512
#endif

}  // namespace

ExactGaussian::ExactGaussian(int size, double sigma) : size_(size) {
#ifdef PELMORA_EXACT_GAUSSIAN
    // OpenCV sums kernels of up to five taps, and kernels it finds lopsided, another way.
    if (size < 7 || size % 2 == 0 || !processorFits()) return;
    const cv::Mat k = cv::getGaussianKernel(size, sigma, CV_32F);
    kernel_.assign(k.ptr<float>(), k.ptr<float>() + size);
    for (int i = 0; i < size; ++i) {
        if (kernel_[std::size_t(i)] != kernel_[std::size_t(size - 1 - i)]) return;
    }
    usable_ = true;
#else
    (void)sigma;
#endif
}

bool ExactGaussian::filterRows(const cv::Mat& view, int first, int count, cv::Mat& out) const {
#ifdef PELMORA_EXACT_GAUSSIAN
    if (!usable_ || !cv::useOptimized() || view.type() != CV_32FC4 || count <= 0 ||
        view.cols <= 0) {
        return false;
    }
    // OpenCV filters a whole matrix of one row or column along its other side only.
    const cv::Mat piece = view.rowRange(first, first + count);
    if (!piece.isSubmatrix() && (piece.rows == 1 || piece.cols == 1)) return false;
    const int width = view.cols, r = size_ / 2, n = 4 * width;
    out.create(count, width, CV_32FC4);
    // The matrix the view lies in, in the view's rows and columns.
    cv::Size whole;
    cv::Point offset;
    view.locateROI(whole, offset);
    const int left = -offset.x, right = whole.width - offset.x;
    const int top = -offset.y, bottom = whole.height - offset.y;
    auto sourceRow = [&](int y) {
        return reinterpret_cast<const float*>(view.data +
                                              std::ptrdiff_t(y) * std::ptrdiff_t(view.step));
    };

    // Strips of columns: a strip's row passes stay in the cache while its column passes read
    // each of them size times.
    constexpr int kStripPixels = 64;
    const int eights = n / 8 * 8;
    const int passedRows = count + 2 * r;
    thread_local std::vector<float> segment, passed;
    thread_local std::vector<const float*> rows;
    segment.resize(std::size_t(4) * std::size_t(kStripPixels + 2 * r));
    passed.resize(std::size_t(passedRows) * std::size_t(4 * kStripPixels));
    rows.resize(std::size_t(size_));
    for (int x0 = 0; x0 < width; x0 += kStripPixels) {
        const int stripWidth = std::min(kStripPixels, width - x0), floats = 4 * stripWidth;
        // Columns x0 - r ... x0 + stripWidth + r - 1, those beyond the matrix repeating its edge.
        const int inFirst = std::clamp(x0 - r, left, right),
                  inEnd = std::clamp(x0 + stripWidth + r, left, right);
        // Strips away from the matrix's edges read the source rows in place.
        const bool inside = x0 - r >= left && x0 + stripWidth + r <= right;
        const bool more = x0 + kStripPixels < width;
        for (int j = 0; j < passedRows; ++j) {
            const float* src = sourceRow(std::clamp(first - r + j, top, bottom - 1));
            // The next strip's pixels of this row, asked for now: each strip reads short runs
            // of many rows, which the processor does not foresee.
            if (more) {
                const char* next = reinterpret_cast<const char*>(src + 4 * (x0 + kStripPixels + r));
                for (int b = 0; b < kStripPixels * 16; b += 64) _mm_prefetch(next + b, _MM_HINT_T0);
            }
            if (inside) {
                rowPass(src + 4 * (x0 - r), passed.data() + std::size_t(j) * std::size_t(floats),
                        floats, eights - 4 * x0, kernel_.data(), size_);
                continue;
            }
            float* p = segment.data();
            for (int x = x0 - r; x < inFirst; ++x)
                std::memcpy(p + 4 * (x - x0 + r), src + 4 * left, 4 * sizeof(float));
            if (inEnd > inFirst) {
                std::memcpy(p + 4 * (inFirst - x0 + r), src + 4 * inFirst,
                            std::size_t(inEnd - inFirst) * 4 * sizeof(float));
            }
            for (int x = std::max(inEnd, x0 - r); x < x0 + stripWidth + r; ++x)
                std::memcpy(p + 4 * (x - x0 + r), src + 4 * (right - 1), 4 * sizeof(float));
            rowPass(p, passed.data() + std::size_t(j) * std::size_t(floats), floats,
                    eights - 4 * x0, kernel_.data(), size_);
        }
        for (int y = 0; y < count; ++y) {
            for (int t = 0; t < size_; ++t)
                rows[std::size_t(t)] = passed.data() + std::size_t(y + t) * std::size_t(floats);
            columnPass(rows.data(), out.ptr<float>(y) + 4 * x0, floats, kernel_.data(), r);
        }
    }
    return true;
#else
    (void)view, (void)first, (void)count, (void)out;
    return false;
#endif
}

}  // namespace pelmora
