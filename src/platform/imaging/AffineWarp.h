#pragma once
// The bilinear affine warp of float pixels, giving exactly what
//   cv::warpAffine(src, dst, inverse, dst.size(), INTER_LINEAR | WARP_INVERSE_MAP,
//                  BORDER_CONSTANT, 0)
// gives for CV_32FC4 pixels (sample positions in OpenCV's fixed point, 1/32 pixel steps, its
// weights and its order of sums), but without OpenCV's map blocks and their allocations, and
// with cheaper paths where the map has no rotation or shear. Rows are shared out over the
// thread pool.
//
// OpenCV rounds a position as a column's share plus a row's share, both counted from the
// destination's corner, so the same pixel of a picture comes out a 1/32 step apart when a
// render asks for a region with another corner. A warp given its tile's place (WarpOrigin)
// counts both shares from the corner of the whole picture instead: every tile then has the
// pixels of one warp of the whole, whatever its corner.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ByteRows.h"

namespace pelmora {

// A sample position: the top-left tap and the sub-pixel index into the weight table.
struct WarpTap {
    int sx, sy, fraction;
};

// Where the destination and the source of a warp lie in the pixel grids of the whole pictures:
// the column and row (rows counted downwards) of each one's first pixel. With it, a map takes
// whole-grid (col, row) of the destination to whole-grid (col, row) of the source. All zero:
// the destination and source are the whole pictures, as for OpenCV's warp.
struct WarpOrigin {
    std::int64_t dstCol = 0, dstRow = 0, srcCol = 0, srcRow = 0;
};

// The same warp one row at a time, for a consumer that takes rows as it needs them: reset
// works out what every row shares, then row(y) writes dst row y (`cols` pixels) exactly as
// warpAffineLinear does. Rows may be asked for from several threads at once. `src` is kept
// as a view: it must outlive the rows.
class AffineWarpRows {
public:
    void reset(const cv::Mat& src, int cols, const cv::Matx23d& inverse,
               const WarpOrigin& origin = {});
    // A map without rotation or shear may read 8-bit rows instead, converting each source row
    // a row of the warp reads as it goes (the same values and sums, with no float copy of the
    // source in memory): readsBytes says when.
    static bool readsBytes(const cv::Matx23d& inverse);
    void reset(const ByteRows& src, int cols, const cv::Matx23d& inverse,
               const WarpOrigin& origin = {});
    void row(int y, float* d) const;

private:
    void prepare(int sourceCols, int cols, const cv::Matx23d& inverse, const WarpOrigin& origin);
    int rowStart(int y, int k) const;
    void axisRow(const cv::Mat& src, int sy, int fy, float* d) const;
    const cv::Mat& sourcePair(int sy) const;

    cv::Mat src_;
    ByteRows bytes_;
    bool fromBytes_ = false;
    std::uint64_t id_ = 0;
    int cols_ = 0;
    std::array<double, 2> rowScale_{}, rowOffset_{};
    // The whole grid's rows above this destination's first, and per axis what the columns
    // before its first add and the source's first pixel takes away, in 1/1024 pixel.
    std::int64_t firstRow_ = 0;
    std::array<std::int64_t, 2> rowShift_{};
    std::vector<int> deltas_;
    std::vector<WarpTap> columns_;
    bool axisAligned_ = false, moved_ = false;
    int first_ = 0, end_ = 0;
};

// `src` and `dst` are CV_32FC4 and must not overlap; `inverse` maps dst (col, row) to src
// (col, row). `dst` keeps its size.
void warpAffineLinear(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& inverse,
                      const WarpOrigin& origin = {});
// The same from 8-bit rows, for a map readsBytes accepts.
void warpAffineLinear(const ByteRows& src, cv::Mat& dst, const cv::Matx23d& inverse,
                      const WarpOrigin& origin = {});

// Where a warp given its tile's place samples whole-grid destination pixel (col, row), on
// source axis `axis` (0: columns, 1: rows) of the whole source grid, in 1/32 pixel (a pixel's
// index times 32 plus its fraction), whatever tile holds the pixel. A filter that stands for
// a warp takes its positions here.
std::int64_t warpSamplePosition(const cv::Matx23d& inverse, int axis, std::int64_t col,
                                std::int64_t row);

// Any other interpolation of OpenCV's warp (bicubic, Lanczos) with OpenCV's positions, from
// the whole grid as above, and its remap; the border is clear. Scratch maps are kept per
// thread.
void warpAffineFrom(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& inverse,
                    const WarpOrigin& origin, int interpolation);

}  // namespace pelmora
