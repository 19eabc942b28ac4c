// The frame grab through the whole composition: what playback shows, at the cost of a build.

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

#include "platform/core/Allocator.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayback.h"
#include "video/CompositionStills.h"

namespace pelmora::CompositionBuilder {

std::optional<QImage> grabFrameNow(const Project& project, double time, double maxSide) {
    const double scale = stillScale(project.format.size, maxSide);
    if (scale <= 0) return std::nullopt;
    // The composition's decoders and buffers go at the end: what they freed goes back.
    const HeapReturningJob job;
    try {
        const Output output = build(project, nullptr, scale);
        if (!output.composition || !output.videoComposition) return std::nullopt;
        CompositionFrameSource source(output.composition, output.videoComposition);
        // Frames are asked for on the 1/600 s grid of single-frame requests.
        const double at = std::round(std::max(time, 0.0) * 600) / 600;
        CompositionResult result = source.frameAt(at);
        const QImage* frame = std::get_if<QImage>(&result);
        if (!frame || frame->isNull()) return std::nullopt;
        return frame->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Task<std::optional<QImage>> grabFrame(Project project, double time, double maxSide) {
    // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
    auto grab = onWorker([project = std::move(project), time, maxSide] {
        return grabFrameNow(project, time, maxSide);
    });
    co_return co_await grab;
}

}  // namespace pelmora::CompositionBuilder
