#include "platform/vision/SubjectMasker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "platform/ml/ModelError.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/sam/SamNetwork.h"
#include "platform/vision/FirstUseFetch.h"

namespace pelmora::SubjectMasker {
namespace {

// The checkpoint works at 1024 pixels on the longer side; the cut's masks are used at a few
// hundred, and at this size the encoder costs a fraction with the same masks on whole things.
constexpr int kLongestEdge = 512;
// The margin around the boxes that is encoded with them, a share of each box's sides.
constexpr double kCropMargin = 0.1;

std::shared_ptr<const ml::SamNetwork> segmenter() {
    return loadedOnce<ml::SamNetwork>(kModelRepo, modelFiles(), [](const std::filesystem::path& folder) {
        return std::make_shared<const ml::SamNetwork>(folder, kLongestEdge);
    });
}

// The first question without the model fetches it in the background, once per process; GrabCut
// cuts until it is there.
void fetchSegmenterOnFirstUse() {
    static FirstUseFetch fetch;
    fetch.start([] { install({}, nullptr); });
}

}  // namespace

std::vector<std::string> modelFiles() { return ml::samCheckpointFiles(); }

bool installed() { return ml::localModelFiles(kModelRepo, modelFiles()).has_value(); }

void install(const std::function<void(double fraction)>& progress, const std::atomic<bool>* cancel) {
    fetchModelFiles(kModelRepo, modelFiles(), progress, cancel);
}

std::optional<std::vector<cv::Mat>> boxMasks(const cv::Mat& bgr, const std::vector<UnitBox>& boxes,
                                              const cv::Size& size) {
    if (bgr.empty() || bgr.type() != CV_8UC3 || size.width < 1 || size.height < 1) return std::nullopt;
    const std::shared_ptr<const ml::SamNetwork> model = segmenter();
    if (!model) {
        if (!installed()) fetchSegmenterOnFirstUse();
        return std::nullopt;
    }
    try {
        // Only the boxes (with a margin) are encoded: a small thing gets the encoder's whole
        // input, and nothing outside the boxes joins the cut.
        double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
        for (const UnitBox& b : boxes) {
            x0 = std::min(x0, b.x - kCropMargin * b.width);
            y0 = std::min(y0, b.y - kCropMargin * b.height);
            x1 = std::max(x1, b.x + (1 + kCropMargin) * b.width);
            y1 = std::max(y1, b.y + (1 + kCropMargin) * b.height);
        }
        const cv::Rect all(0, 0, bgr.cols, bgr.rows);
        const cv::Rect crop = cv::Rect(cv::Point(int(std::floor(x0 * bgr.cols)), int(std::floor(y0 * bgr.rows))),
                                       cv::Point(int(std::ceil(x1 * bgr.cols)), int(std::ceil(y1 * bgr.rows)))) &
                              all;
        std::vector<cv::Mat> out(boxes.size());
        for (cv::Mat& m : out) m = cv::Mat::zeros(size, CV_8U);
        if (crop.width < 1 || crop.height < 1) return out;
        // The crop's place on the masks.
        const double kx = double(size.width) / bgr.cols, ky = double(size.height) / bgr.rows;
        const cv::Rect placed = cv::Rect(cv::Point(int(std::lround(crop.x * kx)), int(std::lround(crop.y * ky))),
                                         cv::Point(int(std::lround(crop.br().x * kx)), int(std::lround(crop.br().y * ky)))) &
                                cv::Rect(0, 0, size.width, size.height);
        if (placed.width < 1 || placed.height < 1) return out;
        // Shrunk here, not in the tensor code: a huge picture as floats would take gigabytes.
        const cv::Mat part = bgr(crop);
        const auto [width, height] = model->inputSize(part.cols, part.rows);
        cv::Mat rgb;
        cv::resize(part, rgb, cv::Size(width, height), 0, 0, width < part.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
        const double sx = double(width) / crop.width, sy = double(height) / crop.height;
        std::vector<ml::SamBox> prompts;
        for (const UnitBox& b : boxes) {
            prompts.push_back({float((b.x * bgr.cols - crop.x) * sx), float((b.y * bgr.rows - crop.y) * sy),
                               float(((b.x + b.width) * bgr.cols - crop.x) * sx),
                               float(((b.y + b.height) * bgr.rows - crop.y) * sy)});
        }
        const std::vector<ml::SamMask> masks =
            model->segment(rgb.data, rgb.cols, rgb.rows, int(rgb.step), prompts, placed.width, placed.height);
        if (masks.size() != boxes.size()) return std::nullopt;
        for (std::size_t i = 0; i < masks.size(); ++i) {
            const cv::Mat logits(masks[i].height, masks[i].width, CV_32F, const_cast<float*>(masks[i].logits.data()));
            cv::Mat region = out[i](placed);
            cv::Mat on = logits > 0;
            on.copyTo(region);
        }
        return out;
    } catch (const cv::Exception&) {
        return std::nullopt;
    } catch (const std::exception&) {
        // The tensor library's errors (out of memory) leave GrabCut to cut.
        return std::nullopt;
    }
}

}  // namespace pelmora::SubjectMasker
