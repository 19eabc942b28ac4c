/*
 * Resamples a scaled or shifted float picture with two one-dimensional cubic passes.
 * warpAffineCubicSeparable turns each output column and row into a CubicTap, a first source pixel
 * plus a 1/32 step that picks the weights, and refuses before any write to dst when a position is
 * out of range. It then warps the source rows the output needs into a per-thread buffer and mixes
 * four of them into each output row with sumFour. The on/off switch is only stored and read here;
 * the warp itself does not consult it.
 */
#include "platform/imaging/CubicWarp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/imaging/kernels/ResampleKernels.h"

namespace pelmora {
namespace {

// OpenCV's fixed point: map coordinates in 1/1024 pixel, sample positions in 1/32 pixel.
constexpr int kCubicAbBits = 10;
constexpr int kCubicInterBits = 5;
constexpr int kCubicInterSize = 1 << kCubicInterBits;
// Half of a 1/32 step in 1/1024 units (1024 / 32 / 2 = 16), added before the shift in cubicTapOf
// so that positions round to the nearest step instead of down.
constexpr int kCubicRoundDelta = (1 << kCubicAbBits) / kCubicInterSize / 2;

std::atomic<bool> separableOn{true};

// OpenCV's cubic weights (A = -0.75) at each 1/32 step, computed in float as it does.
struct CubicWeights {
    // Step 0 gives the weights 0, 1, 0, 0, so a whole-pixel position copies the second tap, the
    // sample's own pixel.
    std::array<std::array<float, 4>, kCubicInterSize> at{};
    CubicWeights() {
        const float A = -0.75f;
        for (int i = 0; i < kCubicInterSize; ++i) {
            const float x = float(i) * (1.f / float(kCubicInterSize));
            std::array<float, 4>& c = at[std::size_t(i)];
            c[0] = ((A * (x + 1) - 5 * A) * (x + 1) + 8 * A) * (x + 1) - 4 * A;
            c[1] = ((A + 2) * x - (A + 3)) * x * x + 1;
            c[2] = ((A + 2) * (1 - x) - (A + 3)) * (1 - x) * (1 - x) + 1;
            // Taking the remainder makes the four weights add up to 1 within rounding, so flat
            // areas keep their value.
            c[3] = 1.f - c[0] - c[1] - c[2];
        }
    }
};

const CubicWeights& cubicWeights() {
    static const CubicWeights weights;
    return weights;
}

// cvRound, with false for what lies beyond OpenCV's int range.
bool cubicRound(double v, long long& out) {
    // Written as a negated range test so that a NaN is refused too.
    if (!(v > -1e9 && v < 1e9)) return false;
    out = std::llrint(v);
    return true;
}

// The first tap (sample position minus one) and the 1/32 step of a position in fixed point.
struct CubicTap {
    int first, step;
};
// Position 3.5 is 3584 in fixed point, or 3600 with the rounding delta; shifted by 5 it is 112,
// giving first = 3 - 1 = 2 and step 16. The shift rounds negative positions down as well, so the
// step stays in 0...31.
CubicTap cubicTapOf(long long fixed) {
    const long long at = fixed >> (kCubicAbBits - kCubicInterBits);
    return {int((at >> kCubicInterBits) - 1), int(at & (kCubicInterSize - 1))};
}

struct CubicScratch {
    std::vector<CubicTap> columns, rows;
    std::vector<float> padded, passed, zeros;
};

// Four-term sums in the kernel's order, the tail done by the plain loop.
void sumFour(const float* const* rows, const float* w, float* out, std::size_t length) {
    // The kernel returns how many floats it finished, and the loop resumes there. Both count
    // floats, not pixels.
    for (std::size_t x = kernels::sumWeightedRows(rows, w, 4, out, length); x < length; ++x) {
        float sum = rows[0][x] * w[0];
        for (int k = 1; k < 4; ++k) sum = sum + rows[k][x] * w[k];
        out[x] = sum;
    }
}

}  // namespace

bool separableCubicWarps() {
    return separableOn.load(std::memory_order_relaxed);
}

void setSeparableCubicWarps(bool on) {
    separableOn.store(on, std::memory_order_relaxed);
}

bool warpAffineCubicSeparable(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m,
                              const WarpOrigin& origin) {
    if (src.type() != CV_32FC4 || dst.type() != CV_32FC4 || m(0, 1) != 0 || m(1, 0) != 0)
        return false;
    const int cols = dst.cols, rowsOut = dst.rows;
    const int srcCols = src.cols, srcRows = src.rows;
    if (cols <= 0 || rowsOut <= 0) return true;
    thread_local CubicScratch s;
    s.columns.resize(std::size_t(cols));
    s.rows.resize(std::size_t(rowsOut));
    // Positions exactly as warpAffine makes them for the whole grid: a per-column delta and a
    // per-row start, less the source's first pixel.
    constexpr long long whole = 1LL << kCubicAbBits;
    long long x0 = 0;
    if (!cubicRound(m(0, 2) * whole, x0)) return false;
    // The origin is taken off after rounding, as a whole number of pixels, so a tile gets the same
    // 1/32 steps as the whole picture would.
    x0 += kCubicRoundDelta - origin.srcCol * whole;
    const double firstCol = double(origin.dstCol);
    for (int x = 0; x < cols; ++x) {
        long long delta = 0;
        if (!cubicRound(m(0, 0) * (x + firstCol) * whole, delta)) return false;
        s.columns[std::size_t(x)] = cubicTapOf(x0 + delta);
    }
    int lowest = INT32_MAX, highest = INT32_MIN;
    for (int y = 0; y < rowsOut; ++y) {
        long long y0 = 0;
        // Scale and shift are rounded together here, while the columns round the shift and each
        // delta separately; merging or splitting them could move a sample by one step.
        if (!cubicRound((m(1, 1) * double(y + origin.dstRow) + m(1, 2)) * whole, y0)) return false;
        const CubicTap tap = cubicTapOf(y0 + kCubicRoundDelta - origin.srcRow * whole);
        s.rows[std::size_t(y)] = tap;
        lowest = std::min(lowest, tap.first);
        highest = std::max(highest, tap.first + 3);
    }
    // Taps must fit a signed 16-bit range. These are the last refusals, and dst is first written
    // after them.
    for (const CubicTap& t : s.columns)
        if (t.first < -32768 || t.first > 32767) return false;
    for (const CubicTap& t : s.rows)
        if (t.first < -32768 || t.first > 32767) return false;

    const CubicWeights& W = cubicWeights();
    const std::size_t width = std::size_t(cols) * 4;
    // The row pass over the source rows the column pass reads.
    const int top = std::max(lowest, 0), bottom = std::min(highest + 1, srcRows);
    // Zero when every output row falls above or below the source; the column pass then only writes
    // clear rows.
    const int passedRows = std::max(bottom - top, 0);
    s.passed.resize(std::size_t(passedRows) * width);
    s.zeros.assign(width, 0.f);
    // At scale 1 each column's delta is a whole number of pixels, so all columns share one step
    // and the first tap advances by one per column.
    const bool moves = m(0, 0) == 1;
    if (moves) s.padded.resize((std::size_t(srcCols) + 6) * 4);
    for (int r = 0; r < passedRows; ++r) {
        const float* source = src.ptr<float>(top + r);
        float* out = s.passed.data() + std::size_t(r) * width;
        if (moves) {
            // One step for every column: four shifted views of the row padded with three
            // clear pixels on each side.
            const int first = s.columns[0].first;
            const float* w = W.at[std::size_t(s.columns[0].step)].data();
            // Columns before `from` have all four taps left of the source, and columns from `to`
            // on have them all right of it. With first = -5 and 10 source columns, from = 2 (taps
            // -3 to 0) and to = 15 (column 14 reads 9 to 12).
            const int from = std::clamp(-first - 3, 0, cols);
            const int to = std::clamp(srcCols - first, from, cols);
            std::fill(out, out + std::size_t(from) * 4, 0.f);
            std::fill(out + std::size_t(to) * 4, out + width, 0.f);
            if (to > from) {
                float* padded = s.padded.data();
                std::fill(padded, padded + 12, 0.f);
                std::memcpy(padded + 12, source, std::size_t(srcCols) * 4 * sizeof(float));
                std::fill(padded + 12 + std::size_t(srcCols) * 4, padded + s.padded.size(), 0.f);
                // Three clear pixels per side are just enough: the leftmost tap read is -3 and the
                // rightmost is srcCols + 2. The + 3 turns a source column into an index of the
                // padded row.
                const float* taps[4];
                for (int k = 0; k < 4; ++k)
                    taps[k] = padded + std::ptrdiff_t(first + from + k + 3) * 4;
                sumFour(taps, w, out + std::size_t(from) * 4, std::size_t(to - from) * 4);
            }
            continue;
        }
        for (int x = 0; x < cols; ++x) {
            const CubicTap t = s.columns[std::size_t(x)];
            const float* w = W.at[std::size_t(t.step)].data();
            float* o = out + std::size_t(x) * 4;
            if (t.first >= 0 && t.first + 3 < srcCols) {
                const float* p = source + std::size_t(t.first) * 4;
                for (int ch = 0; ch < 4; ++ch)
                    o[ch] = ((p[ch] * w[0] + p[4 + ch] * w[1]) + p[8 + ch] * w[2]) +
                            p[12 + ch] * w[3];
                continue;
            }
            for (int ch = 0; ch < 4; ++ch) {
                float sum = 0;
                bool any = false;
                for (int k = 0; k < 4; ++k) {
                    const int sx = t.first + k;
                    if (sx < 0 || sx >= srcCols) continue;
                    const float term = source[std::size_t(sx) * 4 + std::size_t(ch)] * w[k];
                    // The first tap inside the source starts the sum instead of being added to 0,
                    // and taps outside are skipped as clear pixels.
                    sum = any ? sum + term : term;
                    any = true;
                }
                o[ch] = sum;
            }
        }
    }
    // The column pass: rows outside the source read clear pixels.
    for (int y = 0; y < rowsOut; ++y) {
        const CubicTap t = s.rows[std::size_t(y)];
        float* out = dst.ptr<float>(y);
        if (t.first + 3 < 0 || t.first >= srcRows) {
            std::fill(out, out + width, 0.f);
            continue;
        }
        const float* taps[4];
        for (int k = 0; k < 4; ++k) {
            const int sy = t.first + k;
            // The buffer begins at source row `top`, hence sy - top. Since top and bottom come
            // from the lowest and highest taps of all output rows, every source row asked for here
            // has been passed.
            taps[k] = sy >= 0 && sy < srcRows
                          ? s.passed.data() + std::size_t(sy - top) * width
                          : s.zeros.data();
        }
        sumFour(taps, W.at[std::size_t(t.step)].data(), out, width);
    }
    return true;
}

}  // namespace pelmora
