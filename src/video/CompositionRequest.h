#pragma once
// One frame asked of the compositor by the media pipeline (the exporter, the player, tests):
// its composition time, the instruction of that time, the decoded source frames by
// composition track ID (32-bit BGRA, QImage::Format_ARGB32_Premultiplied), the render context
// that gives output buffers, and how to finish: with the composed buffer or an error.
//
// A request is finished once; finishing again does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include <QImage>

#include "video/CompositionRenderContext.h"
#include "video/PLInstruction.h"

namespace pelmora {

struct YuvSource;

// The compositor's one failure: domain "Pelmora", code 1, no user information.
struct CompositorError {
    std::string domain = "Pelmora";
    int code = 1;
    bool operator==(const CompositorError&) const = default;
};

// The composed buffer, or why there is none.
using CompositionResult = std::variant<QImage, CompositorError>;

// The decoded pictures that source frames were converted from, by composition track ID, where
// the decoder kept them (VideoDecoder::shownPlanes).
using SourcePlanes = std::unordered_map<std::int32_t, std::shared_ptr<const YuvSource>>;

class CompositionRequest {
public:
    using Finish = std::function<void(CompositionResult)>;

    CompositionRequest(double compositionTime,
                       std::shared_ptr<const VideoCompositionInstruction> instruction,
                       std::unordered_map<std::int32_t, QImage> sourceFrames,
                       std::shared_ptr<CompositionRenderContext> renderContext, Finish finish);

    double compositionTime() const { return time_; }
    const std::shared_ptr<const VideoCompositionInstruction>& instruction() const {
        return instruction_;
    }
    // The decoded frame of a track; none when the request has none for it.
    std::optional<QImage> sourceFrame(std::int32_t trackID) const;
    // The decoded picture a track's frame was converted from; null when not known.
    std::shared_ptr<const YuvSource> sourcePlanes(std::int32_t trackID) const;
    void setSourcePlanes(SourcePlanes planes) { sourcePlanes_ = std::move(planes); }
    const std::shared_ptr<CompositionRenderContext>& renderContext() const { return context_; }

    void finishWithComposedBuffer(QImage buffer);
    void finishWithError(CompositorError error);
    bool isFinished() const { return finished_.load(); }

private:
    void finish(CompositionResult result);

    double time_;
    std::shared_ptr<const VideoCompositionInstruction> instruction_;
    std::unordered_map<std::int32_t, QImage> sourceFrames_;
    SourcePlanes sourcePlanes_;
    std::shared_ptr<CompositionRenderContext> context_;
    Finish finish_;
    std::atomic<bool> finished_{false};
};

}  // namespace pelmora
