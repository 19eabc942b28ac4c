/*
 * Runs a single worker that takes requests off a queue, draws each from the plan its instruction
 * carries, and finishes it with a buffer or an error. Callers only append to the queue; the lock
 * guards the queue and the busy and stopping flags, and is not held while a frame is drawn. The
 * static drawing functions use none of that state, so another thread can call them without going
 * through the queue.
 */
#include "video/PLCompositor.h"

#include <pthread.h>

#include <string>

#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

// A decoded frame the renderer cannot read counts as no frame.
std::optional<Image> wrapFrame(const std::optional<QImage>& frame,
                               std::shared_ptr<const YuvSource> planes) {
    if (!frame || frame->isNull() || frame->width() < 1 || frame->height() < 1) return std::nullopt;
    const Image image = Image::fromDecodedBitmap(*frame, std::move(planes));
    if (image.isEmpty()) return std::nullopt;
    return image;
}

}  // namespace

// worker_ is declared last, so the lock, conditions, queue and flags that run() reads already
// exist when the thread starts.
PLCompositor::PLCompositor() : worker_([this] { run(); }) {}

PLCompositor::~PLCompositor() {
    {
        // Set under the lock, so the worker cannot miss the wake between testing its condition and
        // going to sleep.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

PixelBufferAttributes PLCompositor::sourcePixelBufferAttributes() const {
    return {kPixelFormatBGRA, true};
}

PixelBufferAttributes PLCompositor::requiredPixelBufferAttributesForRenderContext() const {
    return {kPixelFormatBGRA, true};
}

void PLCompositor::startVideoCompositionRequest(std::shared_ptr<CompositionRequest> request) {
    if (!request) return;
    {
        std::lock_guard guard(lock_);
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

// An empty queue is not enough, as the last request leaves it before being drawn; busy_ covers
// that gap. Called on the worker itself, this would never return, because busy_ stays true until
// handle does.
void PLCompositor::waitUntilIdle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return queue_.empty() && !busy_; });
}

void PLCompositor::run() {
    // Thread names hold 15 characters on this system; the label is cut to fit.
    const std::string name(kQueueLabel.substr(0, 15));
    // The label becomes "ai.pelmora.comp"; a longer name would be rejected and not set.
    pthread_setname_np(pthread_self(), name.c_str());
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        // Testing the queue rather than stopping_ lets a stopping worker drain what was already
        // queued before it leaves.
        if (queue_.empty()) return;  // stopping, nothing left
        std::shared_ptr<CompositionRequest> request = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        guard.unlock();
        handle(*request);
        // Dropped before idle is signalled and outside the lock, so the worker holds no request
        // once a waiter wakes and a destructor run here cannot block callers.
        request.reset();
        guard.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

std::optional<Image> PLCompositor::recipe(const CompositionRequest& request) {
    const auto* instruction = dynamic_cast<const PLInstruction*>(request.instruction().get());
    if (!instruction || !instruction->plan() || !request.renderContext()) return std::nullopt;
    const SourceFrameProvider provider = [&request](std::int32_t trackID) {
        return wrapFrame(request.sourceFrame(trackID), request.sourcePlanes(trackID));
    };
    return instruction->plan()->composeFrame(request.compositionTime(), std::nullopt, provider);
}

std::optional<QImage> PLCompositor::draw(const CompositionRequest& request) {
    const auto* instruction = dynamic_cast<const PLInstruction*>(request.instruction().get());
    if (!instruction || !instruction->plan()) return std::nullopt;
    const std::shared_ptr<CompositionRenderContext>& context = request.renderContext();
    if (!context) return std::nullopt;
    const std::optional<QImage> buffer = context->newPixelBuffer();
    if (!buffer) return std::nullopt;
    const std::optional<Image> recipe = PLCompositor::recipe(request);
    if (!recipe) return std::nullopt;

    // One render of the whole recipe into the buffer, top row first.
    const PixelRect bounds{0, 0, context->width(), context->height()};
    // Rows are stepped by the buffer's own stride, which can exceed four bytes times the width.
    if (!renderBytes(*recipe, bounds, CompositionRenderContext::writablePixels(*buffer),
                     std::size_t(buffer->bytesPerLine()), ByteOrder::bgra))
        return std::nullopt;
    return buffer;
}

void PLCompositor::handle(CompositionRequest& request) {
    const std::optional<QImage> buffer = draw(request);
    if (!buffer) return request.finishWithError({});
    // The unchecked cast relies on draw, which returns a buffer only for a PLInstruction with a
    // plan.
    const auto& plan = static_cast<const PLInstruction&>(*request.instruction()).plan();
    if (plan->sink) plan->sink->store(*buffer, plan, request.compositionTime());
    request.finishWithComposedBuffer(*buffer);
}

}  // namespace pelmora
