#pragma once
// Dense optical flow between two grey pictures of the same size, by OpenCV's DIS method at its
// fastest preset: for every pixel of the current picture, how far (in pixels) its content moved
// since the previous one. The engine and its buffers are kept between calls, so a warm flow of
// one size allocates nothing.
//
// One thread at a time.

#include <memory>

#include <opencv2/core/mat.hpp>

namespace pelmora {

class OpticalFlow {
public:
    OpticalFlow();
    ~OpticalFlow();
    OpticalFlow(const OpticalFlow&) = delete;
    OpticalFlow& operator=(const OpticalFlow&) = delete;

    // The flow from `previous` to `current` (8-bit, one channel, equal sizes): a 2-channel
    // 32-bit float field of their size, x then y, overwritten by the next call. Null when the
    // pictures do not fit or the engine fails.
    const cv::Mat* between(const cv::Mat& previous, const cv::Mat& current);

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace pelmora
