#pragma once
// OpenCV's Gaussian blur of float RGBA pixels with repeated edges (cv::GaussianBlur, a size x
// size kernel, BORDER_REPLICATE) recomputed with the very arithmetic of the code OpenCV runs
// on processors with AVX2 and FMA: a row pass summing the taps in order with fused
// multiply-adds, then a column pass adding mirrored rows before each fused multiply-add. Every
// bit matches, at four pixels per register where the processor has AVX-512 and without
// OpenCV's per-call kernel and buffer set-up. Where OpenCV would take another path (other
// processors, kernels of five taps or fewer), `usable` is false and callers call OpenCV.

#include <vector>

#include <opencv2/core.hpp>

namespace pelmora {

class ExactGaussian {
public:
    ExactGaussian(int size, double sigma);

    bool usable() const { return usable_; }

    // Rows [first, first + count) of `view` (CV_32FC4) filtered into `out` (count rows of
    // view.cols pixels, allocated when it differs), as
    // cv::GaussianBlur(view.rowRange(first, first + count), out, ...) writes them: pixels of
    // the matrix `view` lies in are read beyond it, and that matrix's edge pixels repeat beyond
    // it. False, having written nothing, where OpenCV takes another path (unusable, a whole
    // matrix of one row or column, OpenCV's optimizations turned off). Safe to call from
    // several threads at once.
    bool filterRows(const cv::Mat& view, int first, int count, cv::Mat& out) const;

private:
    int size_ = 0;
    std::vector<float> kernel_;
    bool usable_ = false;
};

}  // namespace pelmora
