/*
 * Follows a box by letting CSRT propose its next place and then scoring that place against the
 * last accepted pixels. start must succeed before follow has anything to compare with. Each
 * accepted step replaces the reference picture, box and patch together; a rejected one leaves them
 * alone and only marks the tracker for a rebuild at the next call.
 */
#include "platform/vision/ObjectTracker.h"

#include <cmath>
#include <exception>

#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

namespace pelmora {

struct ObjectTracker::State {
    double leastConfidence = 0;
    cv::Ptr<cv::TrackerCSRT> tracker;
    bool restart = true;   // the tracker's state left the last accepted box
    cv::Mat accepted;      // the picture of the last accepted box
    cv::Rect acceptedBox;
    cv::Mat patch;         // the last accepted box's pixels
    cv::Mat found;         // the found box's pixels at the patch's size
    cv::Mat score;

    // The tracker started over from the last accepted box; false when OpenCV refuses it.
    bool restartTracker() {
        try {
            tracker = cv::TrackerCSRT::create();
            tracker->init(accepted, acceptedBox);
        } catch (const std::exception&) {
            tracker.reset();
            return false;
        }
        restart = false;
        return true;
    }

    void accept(const cv::Mat& picture, const cv::Rect& box) {
        // Deep copies, because a rebuild may need them after the caller has reused its picture's
        // buffer.
        picture.copyTo(accepted);
        acceptedBox = box;
        picture(box).copyTo(patch);
    }
};

ObjectTracker::ObjectTracker(double leastConfidence) : state_(std::make_unique<State>()) {
    state_->leastConfidence = leastConfidence;
}

ObjectTracker::~ObjectTracker() = default;

bool ObjectTracker::start(const cv::Mat& picture, const cv::Rect& box) {
    State& s = *state_;
    if (picture.empty() || picture.type() != CV_8UC3) return false;
    const cv::Rect inside = box & cv::Rect(0, 0, picture.cols, picture.rows);
    if (inside.width < 1 || inside.height < 1) return false;
    s.accept(picture, inside);
    return s.restartTracker();
}

std::optional<ObjectTracker::Found> ObjectTracker::follow(const cv::Mat& picture) {
    State& s = *state_;
    if (s.accepted.empty() || picture.size() != s.accepted.size() ||
        picture.type() != s.accepted.type())
        return std::nullopt;
    if (s.restart && !s.restartTracker()) return std::nullopt;
    cv::Rect box;
    bool located = false;
    try {
        located = s.tracker->update(picture, box);
    } catch (const std::exception&) {
        located = false;
    }
    // Clamped since picture(box) below throws on a box that reaches outside: x -5 with width 20
    // becomes x 0 with width 15.
    box &= cv::Rect(0, 0, picture.cols, picture.rows);
    if (!located || box.width < 1 || box.height < 1) {
        s.restart = true;
        return std::nullopt;
    }
    // Brought to the patch's size, so matchTemplate has one position to score and its result is a
    // single value at (0, 0). A 40 x 20 find is shrunk for a 32 x 16 patch.
    cv::resize(picture(box), s.found, s.patch.size(), 0, 0, cv::INTER_LINEAR);
    cv::matchTemplate(s.found, s.patch, s.score, cv::TM_CCOEFF_NORMED);
    const double confidence = double(s.score.at<float>(0, 0));
    // The threshold itself is rejected: with 0.5, a score of exactly 0.5 fails.
    if (!std::isfinite(confidence) || !(confidence > s.leastConfidence)) {
        s.restart = true;
        return std::nullopt;
    }
    s.accept(picture, box);
    return Found{box, confidence};
}

}  // namespace pelmora
