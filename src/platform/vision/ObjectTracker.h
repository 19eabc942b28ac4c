#pragma once
// Follows one box through a sequence of pictures: OpenCV's CSRT tracker finds where the box
// went, and the confidence is ours, the normalised correlation (TM_CCOEFF_NORMED) of the found
// patch with the last accepted one. A box is accepted when its confidence lies above the
// threshold; after a rejected or failed step the tracker starts again from the last accepted
// box on its picture. Once warm it reuses its buffers. One thread at a time.

#include <memory>
#include <optional>

#include <opencv2/core.hpp>

namespace pelmora {

class ObjectTracker {
public:
    struct Found {
        cv::Rect box;  // pixels of the picture
        double confidence = 0;
    };

    explicit ObjectTracker(double leastConfidence);
    ~ObjectTracker();
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    // Starts from `box` on `picture` (8-bit, 3 channels, BGR). False when the box, clamped to
    // the picture, is empty or the tracker refuses it.
    bool start(const cv::Mat& picture, const cv::Rect& box);
    // The box on the next picture (of the starting picture's size) when it is accepted; none
    // when the tracker loses it or its confidence is too low.
    std::optional<Found> follow(const cv::Mat& picture);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
