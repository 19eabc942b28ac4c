#pragma once
// The mask of a thing in a box as a promptable segmentation model sees it (SAM's ViT-B,
// platform/ml/sam), for the subject finder's cut. The model is fetched from the model hub in
// the background at the first question it isn't there for (or by install()) and loaded once
// per process; until then, or when it can't be loaded, the cut stays GrabCut. Any thread.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/SubjectFinder.h"

namespace pelmora::SubjectMasker {

// The hub repository of the segmenter.
constexpr const char* kModelRepo = "facebook/sam-vit-base";

// The file names the segmenter needs.
std::vector<std::string> modelFiles();

// Whether the model's files are on this computer (no network is asked).
bool installed();

// Fetches the model into the hub's cache, reporting the fraction done; throws
// std::runtime_error with a message saying what to do (no network, cancelled, disk full).
void install(const std::function<void(double fraction)>& progress, const std::atomic<bool>* cancel);

// One mask (CV_8U, 255 the thing) of `size` for each box, the picture `bgr` encoded once;
// none when the model is not on this computer or cannot be loaded or run (the caller cuts
// with GrabCut).
std::optional<std::vector<cv::Mat>> boxMasks(const cv::Mat& bgr, const std::vector<UnitBox>& boxes,
                                              const cv::Size& size);

}  // namespace pelmora::SubjectMasker
