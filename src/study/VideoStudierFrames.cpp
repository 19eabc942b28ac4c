#include <cmath>
#include <utility>

#include "platform/media/VideoFrame.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

// A grab reads from the key frame before the time up to it; a long stretch of a large movie
// may take a while, but a file that never answers is given up.
constexpr double kGrabTimeLimitSeconds = 30;

}  // namespace

FrameGenerator::FrameGenerator(std::filesystem::path file, int maxSide)
    : file_(std::move(file)), maxSide_(maxSide) {}

std::optional<QImage> FrameGenerator::frameAt(double seconds) const {
    if (!std::isfinite(seconds) || maxSide_ <= 0) return std::nullopt;
    QImage frame = decodeVideoFrameOnScreen(file_, std::max(seconds, 0.0), maxSide_,
                                            kGrabTimeLimitSeconds);
    if (frame.isNull()) return std::nullopt;
    return frame;
}

FrameGenerator makeFrameGenerator(std::filesystem::path asset, int maxSide) {
    return FrameGenerator(std::move(asset), maxSide);
}

}  // namespace pelmora::VideoStudier
