#include "platform/vision/SubjectDetector.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "platform/ml/ModelError.h"
#include "platform/ml/detr/DetrNetwork.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/vision/FirstUseFetch.h"
#include "platform/vision/PicturePixels.h"

namespace pelmora::SubjectDetector {
namespace {

// The checkpoint's own size is 800 pixels on the shorter side; subjects are large, and at 384
// the detector finds the same things at a quarter of the cost.
constexpr int kShortestEdge = 384;

std::shared_ptr<const ml::DetrNetwork> network() {
    return loadedOnce<ml::DetrNetwork>(kModelRepo, modelFiles(), [](const std::filesystem::path& folder) {
        return std::make_shared<const ml::DetrNetwork>(folder, kShortestEdge);
    });
}

// The first question without the model fetches it in the background, once per process; the
// classical finder answers until it is there.
void fetchOnFirstUse() {
    static FirstUseFetch fetch;
    fetch.start([] { install({}, nullptr); });
}

}  // namespace

std::vector<std::string> modelFiles() { return ml::detrCheckpointFiles(); }

bool installed() { return ml::localModelFiles(kModelRepo, modelFiles()).has_value(); }

void install(const std::function<void(double fraction)>& progress, const std::atomic<bool>* cancel) {
    fetchModelFiles(kModelRepo, modelFiles(), progress, cancel);
}

std::optional<std::vector<Detection>> detections(const QImage& picture, double leastScore) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) return std::nullopt;
    const std::shared_ptr<const ml::DetrNetwork> model = network();
    if (!model) {
        if (!installed()) fetchOnFirstUse();
        return std::nullopt;
    }
    try {
        const cv::Mat bgr = PicturePixels::bgrOf(picture);
        if (bgr.empty()) return std::nullopt;
        const auto [width, height] = model->inputSize(bgr.cols, bgr.rows);
        cv::Mat rgb;
        cv::resize(bgr, rgb, cv::Size(width, height), 0, 0,
                   width < bgr.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
        std::vector<Detection> out;
        for (const ml::DetrDetection& d :
             model->detect(rgb.data, rgb.cols, rgb.rows, int(rgb.step), float(leastScore))) {
            out.push_back({d.name, d.score, UnitBox{d.x, d.y, d.width, d.height}});
        }
        return out;
    } catch (const cv::Exception&) {
        return std::nullopt;
    } catch (const std::exception&) {
        // The tensor library's errors (out of memory) leave the classical finder to answer.
        return std::nullopt;
    }
}

}  // namespace pelmora::SubjectDetector
