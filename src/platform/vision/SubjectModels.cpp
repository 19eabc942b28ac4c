/*
 * Treats the detector and segmenter as one download: missing() lists the absent models for a kind,
 * and both installed() and install() work from that list.
 */
#include "platform/vision/SubjectModels.h"

#include <algorithm>
#include <vector>

#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectMasker.h"

namespace pelmora::SubjectModels {
namespace {

// The checkpoints' sizes as the hub serves them, for the shares of the progress only.
constexpr double kDetectorBytes = 166.6e6;
constexpr double kSegmenterBytes = 375.0e6;

struct Part {
    double bytes;
    void (*install)(const std::function<void(double)>&, const std::atomic<bool>*);
};

std::vector<Part> missing(Kind kind) {
    std::vector<Part> parts;
    if (!SubjectDetector::installed()) parts.push_back({kDetectorBytes, &SubjectDetector::install});
    if (kind == Kind::still && !SubjectMasker::installed())
        parts.push_back({kSegmenterBytes, &SubjectMasker::install});
    return parts;
}

}  // namespace

std::string downloadingText(double fraction) {
    // Truncated, not rounded: 0.999 still shows 99 %, and 100 % appears only at the end.
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    return std::string(downloadingModelText) + " " + std::to_string(percent) + " %";
}

bool installed(Kind kind) { return missing(kind).empty(); }

void install(Kind kind, const std::function<void(double fraction)>& progress, const std::atomic<bool>* cancel) {
    const std::vector<Part> parts = missing(kind);
    double total = 0;
    for (const Part& part : parts) total += part.bytes;
    double done = 0;
    for (const Part& part : parts) {
        part.install(
            [&](double fraction) {
                // With both missing, a detector half fetched reports 83.3 / 541.6, about 0.15, and
                // the segmenter then starts at about 0.31.
                if (progress) progress(std::clamp((done + fraction * part.bytes) / total, 0.0, 1.0));
            },
            cancel);
        done += part.bytes;
    }
    // With nothing missing, progress is not called at all.
    if (progress && !parts.empty()) progress(1.0);
}

}  // namespace pelmora::SubjectModels
