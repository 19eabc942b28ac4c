#pragma once
// The montage's video compositor: draws every frame of preview and export from the render
// plan of the request's instruction into a 32-bit BGRA buffer of the render context.
//
// Requests are served on one worker thread ("ai.pelmora.compositor"), one at a time, in the
// order they were started; starting returns at once, and cancelling does nothing: every
// request started is composed and finished. A request whose instruction is not a
// PLInstruction, or for which no buffer can be had, finishes with the error "Pelmora" code 1
// and nothing reaches the sink.
//
//   PLCompositor compositor;
//   compositor.startVideoCompositionRequest(std::make_shared<CompositionRequest>(
//       t, instruction, {{1, decodedFrame}}, context, [](CompositionResult r) { ... }));

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/imaging/Image.h"
#include "video/CompositionRequest.h"

namespace pelmora {

// The pixel buffers the compositor asks for and gives.
struct PixelBufferAttributes {
    std::uint32_t pixelFormatType = 0;  // four-character code
    bool metalCompatible = false;
    bool operator==(const PixelBufferAttributes&) const = default;
};

// 'BGRA': 32 bits per pixel, blue first in memory.
inline constexpr std::uint32_t kPixelFormatBGRA = 0x42475241;

class PLCompositor {
public:
    static constexpr std::string_view kQueueLabel = "ai.pelmora.compositor";

    PLCompositor();
    // Finishes every request started, then stops the worker.
    ~PLCompositor();
    PLCompositor(const PLCompositor&) = delete;
    PLCompositor& operator=(const PLCompositor&) = delete;

    PixelBufferAttributes sourcePixelBufferAttributes() const;
    PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const;
    bool supportsWideColorSourceFrames() const { return false; }
    void renderContextChanged(const CompositionRenderContext&) {}
    // Queues the request behind those started before it and returns at once.
    void startVideoCompositionRequest(std::shared_ptr<CompositionRequest> request);
    // Requests already started are still composed and finished.
    void cancelAllPendingVideoCompositionRequests() {}

    // Waits until every request started so far has finished.
    void waitUntilIdle();

    // Composes and finishes one request on the calling thread.
    static void handle(CompositionRequest& request);
    // The request's frame drawn into a buffer of its render context, as handle draws it; none
    // where handle would finish with an error. Nothing reaches the sink and the request is
    // not finished.
    static std::optional<QImage> draw(const CompositionRequest& request);
    // The request's frame as a recipe, not drawn (for a caller that draws it elsewhere, e.g.
    // straight into an encoder's picture); none where handle would finish with an error
    // before drawing. Nothing reaches the sink and the request is not finished.
    static std::optional<Image> recipe(const CompositionRequest& request);

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::shared_ptr<CompositionRequest>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace pelmora
