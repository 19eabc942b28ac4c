/*
 * Holds the inputs of one frame and hands its outcome to the callback given at construction; only
 * the source planes are set later. Both public finishing methods end in finish, which lets a
 * single outcome through.
 */
#include "video/CompositionRequest.h"

namespace pelmora {

CompositionRequest::CompositionRequest(
    double compositionTime, std::shared_ptr<const VideoCompositionInstruction> instruction,
    std::unordered_map<std::int32_t, QImage> sourceFrames,
    std::shared_ptr<CompositionRenderContext> renderContext, Finish finish)
    : time_(compositionTime),
      instruction_(std::move(instruction)),
      sourceFrames_(std::move(sourceFrames)),
      context_(std::move(renderContext)),
      finish_(std::move(finish)) {}

std::optional<QImage> CompositionRequest::sourceFrame(std::int32_t trackID) const {
    const auto found = sourceFrames_.find(trackID);
    if (found == sourceFrames_.end() || found->second.isNull()) return std::nullopt;
    return found->second;
}

std::shared_ptr<const YuvSource> CompositionRequest::sourcePlanes(std::int32_t trackID) const {
    const auto found = sourcePlanes_.find(trackID);
    return found == sourcePlanes_.end() ? nullptr : found->second;
}

void CompositionRequest::finishWithComposedBuffer(QImage buffer) {
    finish(std::move(buffer));
}

void CompositionRequest::finishWithError(CompositorError error) {
    finish(std::move(error));
}

void CompositionRequest::finish(CompositionResult result) {
    // The exchange tests and sets in one atomic step, so of two threads finishing at once one
    // alone reaches the callback, and isFinished is already true while it runs.
    if (finished_.exchange(true)) return;
    if (finish_) finish_(std::move(result));
}

}  // namespace pelmora
