/*
 * Checks two grey pictures, runs the kept DIS engine on them and hands out its own flow buffer.
 */
#include "platform/vision/OpticalFlow.h"

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

namespace pelmora {

struct OpticalFlow::Engine {
    cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    cv::Mat flow;
};

OpticalFlow::OpticalFlow() : engine_(std::make_unique<Engine>()) {}

OpticalFlow::~OpticalFlow() = default;

const cv::Mat* OpticalFlow::between(const cv::Mat& previous, const cv::Mat& current) {
    // Equal sizes with a non-empty previous also rule out an empty current.
    if (previous.empty() || previous.type() != CV_8UC1 || current.type() != CV_8UC1 ||
        previous.size() != current.size() || !engine_->dis)
        return nullptr;
    try {
        engine_->dis->calc(previous, current, engine_->flow);
    } catch (const cv::Exception&) {
        return nullptr;
    }
    if (engine_->flow.type() != CV_32FC2 || engine_->flow.size() != current.size()) return nullptr;
    // Points into the engine, so it is valid no longer than this object.
    return &engine_->flow;
}

}  // namespace pelmora
