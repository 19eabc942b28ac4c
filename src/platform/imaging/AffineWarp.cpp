#include "platform/imaging/AffineWarp.h"

#include "platform/imaging/PixelRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/kernels/WarpKernels.h"

namespace pelmora {
namespace {

// OpenCV's fixed point: map coordinates in 1/1024 pixel, sample positions in 1/32 pixel.
constexpr int kAbBits = 10;
constexpr int kInterBits = 5;
constexpr int kInterSize = 1 << kInterBits;
constexpr int kRoundDelta = (1 << kAbBits) / kInterSize / 2;

// A count of 1/1024 pixels made as cvRound makes it (to nearest, halves to even), in 64 bits
// so that counts from the corner of a large picture stay exact; beyond 2^52 or not a number,
// a count far outside any picture.
constexpr std::int64_t kFarOutside = -(std::int64_t{1} << 60);
inline std::int64_t fixedCount(double v) {
    if (!(std::abs(v) < 4503599627370496.0)) return kFarOutside;
    return std::int64_t(std::nearbyint(v));
}

// A count as OpenCV's int holds it: beyond its range, INT_MIN, as cvRound gives.
inline int toInt(std::int64_t v) {
    return v >= INT_MIN && v <= INT_MAX ? int(v) : INT_MIN;
}

// OpenCV rounds a position on source axis k as two shares, each to 1/1024 pixel: a column's
// share (of whole-grid column `col`) and a row's (of whole-grid row `row`, with the offset).
inline std::int64_t columnShare(const cv::Matx23d& m, int k, double col) {
    return fixedCount(m(k, 0) * col * (1 << kAbBits));
}
inline std::int64_t rowShare(double rowScale, double rowOffset, std::int64_t row) {
    return fixedCount((rowScale * double(row) + rowOffset) * (1 << kAbBits));
}

// OpenCV's offsets along a row (adelta, bdelta) of the `cols` columns of a destination whose
// first column is origin.dstCol of the whole grid, counted from that column; and per axis
// what each row's start adds for it: the columns before it, less the source's first pixel.
std::array<std::int64_t, 2> columnOffsets(const cv::Matx23d& m, const WarpOrigin& origin, int cols,
                                          int* adelta, int* bdelta) {
    const double first = double(origin.dstCol);
    const std::int64_t before[2] = {columnShare(m, 0, first), columnShare(m, 1, first)};
    for (int x = 0; x < cols; ++x) {
        adelta[x] = toInt(columnShare(m, 0, x + first) - before[0]);
        bdelta[x] = toInt(columnShare(m, 1, x + first) - before[1]);
    }
    return {before[0] - origin.srcCol * (std::int64_t{1} << kAbBits),
            before[1] - origin.srcRow * (std::int64_t{1} << kAbBits)};
}

// OpenCV's start of whole-grid row `row` on the axis of map row (scale, offset), with the
// columns' shift added and its rounding delta.
inline int rowStartOf(double rowScale, double rowOffset, std::int64_t row, std::int64_t shift) {
    return toInt(rowShare(rowScale, rowOffset, row) + shift) + kRoundDelta;
}

inline int clampToShort(int v) {
    return std::clamp(v, -32768, 32767);
}

// Wrapping addition, as OpenCV's int arithmetic behaves.
inline int wrappingAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The bilinear weights of the 32 x 32 sub-pixel positions, (1 - y)(1 - x), (1 - y) x,
// y (1 - x), y x, as OpenCV's table holds them (every product is exact in float); each also
// spread over the four channels, ready to multiply a pixel.
struct WeightTable {
    alignas(16) float w[kInterSize * kInterSize][4];
    alignas(16) float spread[kInterSize * kInterSize][4][4];
    WeightTable() {
        for (int i = 0; i < kInterSize; ++i) {
            for (int j = 0; j < kInterSize; ++j) {
                const float y = 1.f / kInterSize * float(i), x = 1.f / kInterSize * float(j);
                const float vy[2] = {1.f - y, y}, vx[2] = {1.f - x, x};
                float* t = w[i * kInterSize + j];
                t[0] = vy[0] * vx[0];
                t[1] = vy[0] * vx[1];
                t[2] = vy[1] * vx[0];
                t[3] = vy[1] * vx[1];
                for (int k = 0; k < 4; ++k) std::fill_n(spread[i * kInterSize + j][k], 4, t[k]);
            }
        }
    }
};

const WeightTable& weights() {
    static const WeightTable table;
    return table;
}

// One pixel whose four taps all lie inside: ((s00 w0 + s01 w1) + s10 w2) + s11 w3 per channel,
// the weights spread over the channels.
inline void insidePixel(const float* s, std::size_t step, const float (*w)[4], float* d) {
    const float* t = s + step;
    for (int k = 0; k < 4; ++k) {
        const float a = s[k] * w[0][k], b = s[4 + k] * w[1][k];
        const float c = t[k] * w[2][k], e = t[4 + k] * w[3][k];
        d[k] = ((a + b) + c) + e;
    }
}

// One pixel at or beyond the source's edge: taps outside read as 0, and a sample wholly
// outside is 0.
inline void edgePixel(const cv::Mat& src, int sx, int sy, const float* w, float* d) {
    if (sx >= src.cols || sx + 1 < 0 || sy >= src.rows || sy + 1 < 0) {
        std::fill(d, d + 4, 0.0f);
        return;
    }
    const bool x0 = sx >= 0, x1 = sx + 1 < src.cols, y0 = sy >= 0, y1 = sy + 1 < src.rows;
    const float* r0 = y0 ? src.ptr<float>(sy) : nullptr;
    const float* r1 = y1 ? src.ptr<float>(sy + 1) : nullptr;
    for (int k = 0; k < 4; ++k) {
        const float v0 = x0 && y0 ? r0[4 * sx + k] : 0.f;
        const float v1 = x1 && y0 ? r0[4 * (sx + 1) + k] : 0.f;
        const float v2 = x0 && y1 ? r1[4 * sx + k] : 0.f;
        const float v3 = x1 && y1 ? r1[4 * (sx + 1) + k] : 0.f;
        d[k] = v0 * w[0] + v1 * w[1] + v2 * w[2] + v3 * w[3];
    }
}

using Tap = WarpTap;

inline Tap tapAt(int x, int y) {
    const int fx = x >> (kAbBits - kInterBits), fy = y >> (kAbBits - kInterBits);
    return {clampToShort(fx >> kInterBits), clampToShort(fy >> kInterBits),
            (fy & (kInterSize - 1)) * kInterSize + (fx & (kInterSize - 1))};
}

// A row's taps from its start and the columns' offsets (integer steps: the same taps however
// wide the vectors).
void rowTaps(int x0, int y0, const int* adelta, const int* bdelta, int cols, Tap* taps) {
    for (int x = int(kernels::rowTaps(x0, y0, adelta, bdelta, std::size_t(cols), taps)); x < cols;
         ++x) {
        taps[x] = tapAt(wrappingAdd(x0, adelta[x]), wrappingAdd(y0, bdelta[x]));
    }
}

// Columns [first, end) of a row whose taps all lie inside, every column's tap from `columns`
// (its fraction's column part) and the row's weights from `spread`. The arguments are kept in
// registers: a vector store may alias anything in memory.
void insideRun(const float* s, std::size_t step, const Tap* columns, const float (*spread)[4][4],
               int first, int end, float* d) {
    for (int x = kernels::insideColumns(s, step, columns, spread, first, end, d); x < end; ++x) {
        insidePixel(s + 4 * columns[x].sx, step, spread[columns[x].fraction & (kInterSize - 1)],
                    d + 4 * x);
    }
}

// A row of `count` pixels from their taps, anywhere in or around the source.
// Runs of pixels whose taps lie inside go a vector at a time; a pixel with a tap outside, and
// an inside one the vectors leave (next to an outside one, or in the row's tail), goes alone.
void tappedRow(const cv::Mat& src, const Tap* taps, int count, const WeightTable& table, float* d) {
    const float* base = src.ptr<float>(0);
    const std::size_t step = src.step1();
    const auto width1 = static_cast<unsigned>(std::max(src.cols - 1, 0));
    const auto height1 = static_cast<unsigned>(std::max(src.rows - 1, 0));
    for (int x = 0; x < count;) {
        const Tap t = taps[x];
        if (!(unsigned(t.sx) < width1 && unsigned(t.sy) < height1)) {
            edgePixel(src, t.sx, t.sy, table.w[t.fraction], d + 4 * x);
            ++x;
            continue;
        }
        const int done = int(kernels::insideTaps(base, step, width1, height1, taps + x,
                                                 std::size_t(count - x), table.spread, d + 4 * x));
        if (done > 0) {
            x += done;
            continue;
        }
        insidePixel(base + std::size_t(t.sy) * step + 4 * std::size_t(t.sx), step,
                    table.spread[t.fraction], d + 4 * x);
        ++x;
    }
}

// Columns of a row that read consecutive source columns at one fraction (a move): the same
// sums as insidePixel with the weights held in registers.
void movedRun(const float* s, std::size_t step, const float (*w)[4], int count, float* d) {
    const std::size_t floats = 4 * std::size_t(count);
    for (std::size_t k = kernels::movedRow(s, step, w, floats, d); k < floats; k += 4)
        insidePixel(s + k, step, w, d + k);
}

template <class Fn>
void forRows(const cv::Mat& dst, const Fn& fn) {
    const double pixels = double(dst.rows) * dst.cols;
    if (pixels < 16384) {
        fn(0, dst.rows);
        return;
    }
    const double stripes = std::min<double>(dst.rows, pixels / 16384);
    cv::parallel_for_(
        cv::Range(0, dst.rows), [&](const cv::Range& range) { fn(range.start, range.end); },
        stripes);
}

}  // namespace

void AffineWarpRows::reset(const cv::Mat& src, int cols, const cv::Matx23d& m,
                           const WarpOrigin& origin) {
    CV_Assert(src.type() == CV_32FC4);
    src_ = src;
    fromBytes_ = false;
    prepare(src.cols, cols, m, origin);
}

bool AffineWarpRows::readsBytes(const cv::Matx23d& m) {
    return m(0, 1) == 0 && m(1, 0) == 0;
}

void AffineWarpRows::reset(const ByteRows& src, int cols, const cv::Matx23d& m,
                           const WarpOrigin& origin) {
    CV_Assert(readsBytes(m));
    static std::atomic<std::uint64_t> lastId{0};
    src_ = cv::Mat();
    bytes_ = src;
    fromBytes_ = true;
    id_ = ++lastId;
    prepare(src.cols, cols, m, origin);
}

void AffineWarpRows::prepare(int sourceCols, int cols, const cv::Matx23d& m,
                             const WarpOrigin& origin) {
    cols_ = cols;
    // Each column's offsets along the row, and each row's start, as OpenCV computes them for
    // the whole grid.
    deltas_.resize(2 * std::size_t(cols));
    int* adelta = deltas_.data();
    int* bdelta = adelta + cols;
    rowShift_ = columnOffsets(m, origin, cols, adelta, bdelta);
    firstRow_ = origin.dstRow;
    for (int k = 0; k < 2; ++k) {
        rowScale_[k] = m(k, 1);
        rowOffset_[k] = m(k, 2);
    }
    axisAligned_ = m(0, 1) == 0 && m(1, 0) == 0;
    first_ = end_ = 0;
    moved_ = false;
    if (!axisAligned_) return;
    // No rotation or shear: every column samples the same source column on every row.
    const auto width1 = static_cast<unsigned>(std::max(sourceCols - 1, 0));
    columns_.resize(std::size_t(cols));
    Tap* columns = columns_.data();
    const int x0 = rowStart(0, 0);
    for (int x = 0; x < cols; ++x) columns[x] = tapAt(wrappingAdd(x0, adelta[x]), 0);
    // The run of columns whose taps lie inside (columns move monotonically along the row).
    int first = 0, end = 0;
    for (int x = 0; x < cols; ++x) {
        if (unsigned(columns[x].sx) < width1) {
            if (end <= first) first = x;
            end = x + 1;
        }
    }
    for (int x = first; x < end; ++x) {
        if (!(unsigned(columns[x].sx) < width1)) {
            first = end = 0;  // not one run: let every column go the careful way
            break;
        }
    }
    // A move: the run reads consecutive source columns at one fraction.
    bool moved = end > first;
    for (int x = first; x < end && moved; ++x) {
        moved = columns[x].sx == columns[first].sx + (x - first) &&
                columns[x].fraction == columns[first].fraction;
    }
    first_ = first;
    end_ = end;
    moved_ = moved;
}

int AffineWarpRows::rowStart(int y, int k) const {
    return rowStartOf(rowScale_[k], rowOffset_[k], y + firstRow_, rowShift_[k]);
}

void AffineWarpRows::row(int y, float* d) const {
    const WeightTable& table = weights();
    if (!axisAligned_) {
        // The row's taps first, a vector at a time, then its pixels.
        // Nothing here waits on the pool, so this thread's table serves this row alone.
        thread_local std::vector<Tap> kept;
        kept.resize(std::size_t(cols_));
        Tap* taps = kept.data();
        const int* adelta = deltas_.data();
        const int* bdelta = adelta + cols_;
        const int x0 = rowStart(y, 0), y0 = rowStart(y, 1);
        rowTaps(x0, y0, adelta, bdelta, cols_, taps);
        tappedRow(src_, taps, cols_, table, d);
        return;
    }
    const Tap row = tapAt(0, rowStart(y, 1));
    const int fy = row.fraction & ~(kInterSize - 1);
    if (!fromBytes_) {
        axisRow(src_, row.sy, fy, d);
        return;
    }
    // A row wholly above or below the source is clear, as every tap of it reads as 0.
    if (row.sy >= bytes_.rows || row.sy + 1 < 0) {
        std::fill(d, d + 4 * std::size_t(cols_), 0.0f);
        return;
    }
    // The row's two source rows as floats, a row beyond the source as 0s: every tap then
    // reads what it reads in the float source, and a tap outside weighs 0 as edgePixel's
    // does, with the very sums.
    axisRow(sourcePair(row.sy), 0, fy, d);
}

const cv::Mat& AffineWarpRows::sourcePair(int sy) const {
    // Two kept pairs per thread, as a point operation may read two warps row by row; a warp
    // new to the thread takes the older pair.
    struct Pair {
        std::uint64_t id = 0;
        int sy = 0;
        cv::Mat rows;
    };
    thread_local std::array<Pair, 2> pairs;
    thread_local std::size_t next = 0;
    Pair* pair = nullptr;
    for (Pair& p : pairs) {
        if (p.id == id_) pair = &p;
    }
    if (!pair) pair = &pairs[next++ % pairs.size()];
    if (pair->id == id_ && pair->sy == sy) return pair->rows;
    if (pair->rows.rows != 2 || pair->rows.cols != bytes_.cols) {
        pair->rows.create(2, bytes_.cols, CV_32FC4);
        pair->id = 0;
    }
    auto convert = [&](int source, int at) {
        float* out = pair->rows.ptr<float>(at);
        if (source < 0 || source >= bytes_.rows) {
            std::fill(out, out + 4 * std::size_t(bytes_.cols), 0.0f);
            return;
        }
        bytesToFloats(bytes_.top + std::ptrdiff_t(source) * bytes_.stride, out,
                      std::size_t(bytes_.cols), bytes_.bgra);
    };
    // Going down one row, the lower row becomes the upper one.
    if (pair->id == id_ && pair->sy + 1 == sy) {
        std::memcpy(pair->rows.ptr<float>(0), pair->rows.ptr<float>(1),
                    16 * std::size_t(bytes_.cols));
    } else {
        convert(sy, 0);
    }
    convert(sy + 1, 1);
    pair->id = id_;
    pair->sy = sy;
    return pair->rows;
}

void AffineWarpRows::axisRow(const cv::Mat& src, int sy, int fy, float* d) const {
    const WeightTable& table = weights();
    const Tap* columns = columns_.data();
    const std::size_t step = src.step1();
    const auto height1 = static_cast<unsigned>(std::max(src.rows - 1, 0));
    const int first = first_, end = end_;
    if (!(unsigned(sy) < height1)) {
        for (int x = 0; x < cols_; ++x) {
            edgePixel(src, columns[x].sx, sy,
                      table.w[fy + (columns[x].fraction & (kInterSize - 1))], d + 4 * x);
        }
        return;
    }
    const float* s = src.ptr<float>(sy);
    for (int x = 0; x < first; ++x) {
        edgePixel(src, columns[x].sx, sy, table.w[fy + (columns[x].fraction & (kInterSize - 1))],
                  d + 4 * x);
    }
    if (moved_) {
        movedRun(s + 4 * columns[first].sx, step,
                 table.spread[fy + (columns[first].fraction & (kInterSize - 1))], end - first,
                 d + 4 * first);
    } else {
        insideRun(s, step, columns, table.spread + fy, first, end, d);
    }
    for (int x = end; x < cols_; ++x) {
        edgePixel(src, columns[x].sx, sy, table.w[fy + (columns[x].fraction & (kInterSize - 1))],
                  d + 4 * x);
    }
}

namespace {

// This thread's reused scratch while the lease lives. While this thread waits for the pool,
// the pool may hand it another band whose warp runs on this same thread: that nested call
// takes a scratch of its own instead of changing the one the waiting work reads.
template <class Scratch>
class ScratchLease {
public:
    ScratchLease() : held_(reused().busy ? nested_ : reused()) { held_.busy = true; }
    ~ScratchLease() { held_.busy = false; }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& operator*() { return held_.scratch; }

private:
    struct Held {
        Scratch scratch;
        bool busy = false;
    };
    static Held& reused() {
        thread_local Held held;
        return held;
    }
    Held nested_;
    Held& held_;
};

// Warps into dst with this thread's reused tables.
template <class Source>
void warpRows(const Source& src, cv::Mat& dst, const cv::Matx23d& m, const WarpOrigin& origin) {
    ScratchLease<AffineWarpRows> lease;
    AffineWarpRows& scratch = *lease;
    scratch.reset(src, dst.cols, m, origin);
    const AffineWarpRows& rows = scratch;
    forRows(dst, [&](int begin, int stop) {
        for (int y = begin; y < stop; ++y) rows.row(y, dst.ptr<float>(y));
    });
}

// OpenCV's map of a warp: each pixel's source pixel and its 32 x 32 fraction.
struct WarpMaps {
    std::vector<int> deltas;
    std::vector<short> taps;
    std::vector<std::uint16_t> fractions;
};

}  // namespace

std::int64_t warpSamplePosition(const cv::Matx23d& m, int axis, std::int64_t col,
                                std::int64_t row) {
    const std::int64_t at =
        columnShare(m, axis, double(col)) + rowShare(m(axis, 1), m(axis, 2), row) + kRoundDelta;
    return at >> (kAbBits - kInterBits);
}

void warpAffineLinear(const ByteRows& src, cv::Mat& dst, const cv::Matx23d& m,
                      const WarpOrigin& origin) {
    CV_Assert(dst.type() == CV_32FC4);
    if (!dst.empty()) warpRows(src, dst, m, origin);
}

void warpAffineLinear(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m,
                      const WarpOrigin& origin) {
    CV_Assert(src.type() == CV_32FC4 && dst.type() == CV_32FC4);
    if (!dst.empty()) warpRows(src, dst, m, origin);
}

void warpAffineFrom(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m,
                    const WarpOrigin& origin, int interpolation) {
    if (dst.empty()) return;
    const int cols = dst.cols, rows = dst.rows;
    // The map made as OpenCV's warp makes it block by block, from the whole grid, in this
    // thread's reused buffers.
    ScratchLease<WarpMaps> lease;
    WarpMaps& maps = *lease;
    std::vector<int>& deltas = maps.deltas;
    std::vector<short>& taps = maps.taps;
    std::vector<std::uint16_t>& fractions = maps.fractions;
    deltas.resize(2 * std::size_t(cols));
    taps.resize(2 * std::size_t(cols) * std::size_t(rows));
    fractions.resize(std::size_t(cols) * std::size_t(rows));
    int* adelta = deltas.data();
    int* bdelta = adelta + cols;
    const std::array<std::int64_t, 2> shift = columnOffsets(m, origin, cols, adelta, bdelta);
    for (int y = 0; y < rows; ++y) {
        const std::int64_t row = y + origin.dstRow;
        const int x0 = rowStartOf(m(0, 1), m(0, 2), row, shift[0]);
        const int y0 = rowStartOf(m(1, 1), m(1, 2), row, shift[1]);
        short* xy = taps.data() + 2 * std::size_t(y) * std::size_t(cols);
        std::uint16_t* alpha = fractions.data() + std::size_t(y) * std::size_t(cols);
        for (int x = 0; x < cols; ++x) {
            const int X = wrappingAdd(x0, adelta[x]) >> (kAbBits - kInterBits);
            const int Y = wrappingAdd(y0, bdelta[x]) >> (kAbBits - kInterBits);
            xy[2 * x] = short(clampToShort(X >> kInterBits));
            xy[2 * x + 1] = short(clampToShort(Y >> kInterBits));
            alpha[x] = std::uint16_t((Y & (kInterSize - 1)) * kInterSize + (X & (kInterSize - 1)));
        }
    }
    const cv::Mat map(rows, cols, CV_16SC2, taps.data());
    const cv::Mat fraction(rows, cols, CV_16UC1, fractions.data());
    cv::remap(src, dst, map, fraction, interpolation, cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

}  // namespace pelmora
