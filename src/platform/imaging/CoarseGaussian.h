#pragma once
// A Gaussian of large standard deviation computed on a coarser grid: means of step x step
// blocks of pixels, a Gaussian over those means, and bilinear interpolation back to pixels.
// The block mean and the interpolation are themselves small blurs; the coarse Gaussian is
// narrowed so the three together have the asked variance. For sigma >= 10 the steps are
// chosen so the coarse Gaussian keeps a standard deviation of about four blocks, which holds
// the result within a fraction of 1/255 of the direct filter while reading each pixel about
// once instead of 6 sigma times per axis.
//
// The grid is laid on absolute pixel coordinates, so every band of a render computes the same
// value for the same pixel.

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageNode.h"

namespace pelmora {

// The direct size x size Gaussian of `src` into `dst` (a header: same rows, its pixels written), a
// stripe of rows per thread: OpenCV runs one filter on one thread. `src` carries the rows and
// columns the filter reads beyond `dst`'s, or `border` (an OpenCV border type) stands for them.
void stripedGaussianBlur(const cv::Mat& src, cv::Mat dst, int size, double sigma, int border);

class CoarseGaussian {
public:
    // The coarse filter for sigma, or a step of 1 when the direct filter is as fast.
    explicit CoarseGaussian(double sigma);

    int step() const { return step_; }
    bool usable() const { return step_ > 1; }
    // How far from an output pixel the filter reads.
    std::int64_t reach() const { return reach_; }

    // Writes `out` from `in`, which must cover out.rect grown by reach() (pixels outside it
    // read as transparent). With `repeatEdges`, `in` may stop short of that region at a
    // picture's edges: out.rect grown by reach() then reads as `in` with its edge pixels
    // repeated, as a copy with them repeated would read. Safe to call from several threads at
    // once.
    void apply(const Tile& in, const Tile& out, bool repeatEdges = false) const;

    // The filtered grid of nodes for `out` (as apply would use it), ready to make any of its
    // rows. Its memory is pooled: kept and reused when the last holder lets it go.
    class Rows;
    std::shared_ptr<const Rows> prepare(const Tile& in, const PixelRect& out,
                                        bool repeatEdges = false) const;
    // Lets go of the grids kept for reuse (the render caches' purge).
    static void releaseIdleGrids();

private:
    int step_ = 1;
    int radius_ = 0;  // of the coarse kernel, in blocks
    std::int64_t reach_ = 0;
    std::vector<float> kernel_;  // 2 radius + 1 weights summing to 1
};

class CoarseGaussian::Rows final : public RowMaker {
public:
    // Row `row` (0 the top) of the output region into `out`, exactly as apply writes it.
    const float* makeRow(int row, int end, float* out) const override;

private:
    friend class CoarseGaussian;
    PixelRect rect_;
    std::int64_t step_ = 1, ny0_ = 0;
    std::size_t stride_ = 0;  // floats per node row
    std::vector<float> nodes_, fractions_;
    std::vector<int> columns_;
};

}  // namespace pelmora
