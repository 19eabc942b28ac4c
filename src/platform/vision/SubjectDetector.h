#pragma once
// The things in a picture as a trained detector sees them (DETR on ResNet-50, COCO's people,
// animals, vehicles and objects, platform/ml/detr), for the subject finder. The model is
// fetched from the model hub in the background at the first question it isn't there for (or
// by install()) and loaded once per process; until then the finder stays classical. Any thread.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "platform/vision/SubjectFinder.h"

namespace pelmora::SubjectDetector {

// The hub repository of the detector.
constexpr const char* kModelRepo = "facebook/detr-resnet-50";

struct Detection {
    std::string name;  // COCO's class name ("person", "cat", "potted plant")
    double score = 0;
    UnitBox box;
};

// The file names the detector needs.
std::vector<std::string> modelFiles();

// Whether the model's files are on this computer (no network is asked).
bool installed();

// Fetches the model into the hub's cache, reporting the fraction done; throws
// std::runtime_error with a message saying what to do (no network, cancelled, disk full).
void install(const std::function<void(double fraction)>& progress, const std::atomic<bool>* cancel);

// The detections scoring at least `leastScore`, best first; none when the model is not on this
// computer or cannot be loaded (the caller falls back to the classical finder). A picture is
// shrunk for the model; its boxes are in unit coordinates of the picture.
std::optional<std::vector<Detection>> detections(const QImage& picture, double leastScore = 0.5);

}  // namespace pelmora::SubjectDetector
