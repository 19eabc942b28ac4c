/*
 * Composes single frames of a video composition on the caller's thread while one worker thread
 * decodes source pictures. A request collects its sources through a single job slot, starts a
 * decode of the following frame, then composes, so sequential requests find their sources ready or
 * under way. Frames of a clip being dragged go another way: parts kept from one decode are drawn
 * again, with a full composition as the fallback. A mutex guards the slot; the video composition,
 * render context and kept parts are used by the calling side without a lock, so calls must not
 * overlap.
 */
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "video/CompositionPlayback.h"
#include "video/CompositionRenderContext.h"
#include "video/CompositionRequest.h"
#include "video/LiveClipFrames.h"

namespace pelmora {
namespace {

// Rounds to the nearest tick. The check comes before the cast because converting NaN, infinity or
// a value outside the integer's range is undefined; 4e18 lies below the signed 64-bit limit of
// about 9.2e18.
std::optional<MediaTicks> ticksAt(double seconds) {
    const double ticks = std::round(seconds * double(kMediaTicksPerSecond));
    if (!std::isfinite(ticks) || std::abs(ticks) > 4e18) return std::nullopt;
    return MediaTicks(ticks);
}

// Empty, so composeAt's `stop && stop()` is false without a call. A job holds a pointer to it
// while decoding.
const std::function<bool()> kNeverStop;

}  // namespace

// The caller composes (and encodes) frame n while a worker decodes the sources of frame n + 1:
// the reader is only ever used on the worker.
struct CompositionFrameSource::State {
    std::shared_ptr<const VideoComposition> videoComposition;
    std::shared_ptr<CompositionRenderContext> context;
    CompositionVideoReader reader;
    // The kept parts of a paused frame while a clip is dragged.
    LiveClipFrames live;

    // The one slot between caller and worker: posted, started, done, then emptied when the caller
    // collects it. An uncollected result stays until the next post replaces it.
    struct Job {
        MediaTicks ticks = 0;
        std::vector<std::int32_t> trackIDs;
        // The caller's, who waits for the job; none for a decode ahead.
        const std::function<bool()>* stop = nullptr;
        bool started = false;
        bool done = false;
        bool stopped = false;
        std::unordered_map<std::int32_t, QImage> frames;
        SourcePlanes planes;
    };

    std::mutex lock;
    std::condition_variable wake;  // a job was posted, or stop
    std::condition_variable finished;
    std::optional<Job> job;
    bool stopping = false;
    // A decode ahead that nobody waits for ends early when another job is wanted.
    std::atomic<bool> superseded{false};
    // Given to the reader for jobs without a caller's `stop`. It is polled outside the lock, hence
    // the atomic.
    const std::function<bool()> aheadStop = [this] {
        return superseded.load(std::memory_order_relaxed);
    };
    std::thread worker;

    State(std::shared_ptr<const Composition> composition, std::size_t keptFrameBytes)
        : reader(std::move(composition), keptFrameBytes) {}

    void run() {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || (job && !job->started); });
            if (stopping) return;
            job->started = true;
            // Copied out because the lock is released while decoding.
            const MediaTicks ticks = job->ticks;
            const std::vector<std::int32_t> ids = job->trackIDs;
            const std::function<bool()>& stop = job->stop ? *job->stop : aheadStop;
            guard.unlock();
            std::optional<std::unordered_map<std::int32_t, QImage>> frames;
            SourcePlanes planes;
            try {
                frames = reader.framesAt(ticks, ids, stop, &planes);
            } catch (...) {
                frames.emplace();  // an undecodable frame is missing from the picture
                planes.clear();
            }
            guard.lock();
            // No map means the reader was stopped; a decode that threw left an empty map, so it
            // counts as finished.
            job->stopped = !frames;
            if (frames) {
                job->frames = std::move(*frames);
                job->planes = std::move(planes);
            }
            job->done = true;
            finished.notify_all();
        }
    }

    // Waits for the job in flight (if any) to finish; the caller holds the lock.
    // A decode ahead under way is asked to end early.
    void settle(std::unique_lock<std::mutex>& guard) {
        // Reaches only a decode ahead, as a job with its own `stop` does not read this flag. It is
        // cleared before the next job is posted, or a new decode ahead would end at once.
        superseded = true;
        finished.wait(guard, [&] { return !job || !job->started || job->done; });
        superseded = false;
    }

    void post(std::unique_lock<std::mutex>& guard, MediaTicks ticks,
              std::vector<std::int32_t> ids, const std::function<bool()>* stop) {
        // The worker writes its result into `job` after decoding. Without this wait, a replaced
        // slot would be marked done with the previous frame's pictures.
        settle(guard);
        job.emplace();
        job->ticks = ticks;
        job->trackIDs = std::move(ids);
        job->stop = stop;
        wake.notify_one();
    }

    // None when `stop` ended the decoding. With `planes`, the decoded pictures go there.
    std::optional<std::unordered_map<std::int32_t, QImage>> frames(
        MediaTicks ticks, const std::vector<std::int32_t>& ids, const std::function<bool()>& stop,
        SourcePlanes* planes = nullptr) {
        std::unique_lock guard(lock);
        // A decode ahead of this very frame is awaited, unless it was itself cut short.
        if (!job || job->ticks != ticks || job->trackIDs != ids || (job->done && job->stopped)) {
            // The pointer to `stop` stays valid because this call does not return before the job
            // is done.
            post(guard, ticks, ids, &stop);
        } else if (!job->started) {
            // A decode ahead that has not begun can still take the caller's `stop`. One already
            // running is awaited to its end, so composeAt asks `stop` again afterwards.
            job->stop = &stop;
        }
        finished.wait(guard, [&] { return job->done; });
        const bool stopped = job->stopped;
        auto frames = std::move(job->frames);
        if (planes) *planes = std::move(job->planes);
        job.reset();
        if (stopped) return std::nullopt;
        return frames;
    }

    // Starts decoding the sources of the frame after t while the caller composes this one.
    void prefetchAfter(double t) {
        // A rate of 0 or below counts as 1, which keeps the division defined. At 25 frames a
        // second and t = 2.0, the frame decoded ahead is 2.04; the next request is matched to it
        // by ticks, so tiny differences in the seconds round away.
        const int fps = std::max(videoComposition->frameRate, 1);
        const double next = t + 1.0 / fps;
        const auto instruction = videoComposition->instructionAt(next);
        if (!instruction) return;
        const auto range = instruction->timeRange();
        if (next >= range.start + range.duration) return;  // past the last instruction
        const auto ids = instruction->requiredSourceTrackIDs();
        const auto ticks = ticksAt(next);
        if (!ids || ids->empty() || !ticks) return;
        std::unique_lock guard(lock);
        post(guard, *ticks, *ids, nullptr);
    }
};

CompositionFrameSource::CompositionFrameSource(
    std::shared_ptr<const Composition> composition,
    std::shared_ptr<const VideoComposition> videoComposition, std::size_t keptFrameBytes)
    : state_(std::make_unique<State>(std::move(composition), keptFrameBytes)) {
    state_->videoComposition = std::move(videoComposition);
    if (state_->videoComposition) {
        state_->context = std::make_shared<CompositionRenderContext>(
            state_->videoComposition->width, state_->videoComposition->height);
    }
    // Started last, once the state is filled in. The thread uses the State's address, which stays
    // valid until the destructor has joined it.
    state_->worker = std::thread([state = state_.get()] { state->run(); });
}

CompositionFrameSource::~CompositionFrameSource() {
    {
        std::lock_guard guard(state_->lock);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep, which would leave `join` waiting forever.
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->worker.join();
}

void CompositionFrameSource::setVideoComposition(
    std::shared_ptr<const VideoComposition> videoComposition) {
    State& s = *state_;
    // The context is built from the size alone, so a new plan of equal size keeps it. A decode
    // ahead also stays usable, being matched by ticks and track ids.
    const bool resized = !s.videoComposition || !videoComposition ||
                         s.videoComposition->width != videoComposition->width ||
                         s.videoComposition->height != videoComposition->height;
    s.videoComposition = std::move(videoComposition);
    if (resized) {
        s.context = s.videoComposition ? std::make_shared<CompositionRenderContext>(
                                             s.videoComposition->width, s.videoComposition->height)
                                       : nullptr;
    }
}

CompositionResult CompositionFrameSource::frameAt(double t) {
    // Dereferenced unchecked: nullopt stands for a stopped request, and an empty `stop` asks for
    // none.
    return *frameAt(t, {});
}

std::optional<CompositionResult> CompositionFrameSource::frameAt(
    double t, const std::function<bool()>& stop) {
    // Any frame composed in full ends what a drag kept.
    state_->live.clear();
    return composeAt(t, stop);
}

std::optional<QImage> CompositionFrameSource::frameAheadAt(double t,
                                                          const std::function<bool()>& stop) {
    state_->live.clear();
    // With `toSink` false the picture is only returned; handOver can store it in the plan's sink
    // later. A stop and a compositor error both end as nullopt here.
    std::optional<CompositionResult> result = composeAt(t, stop, false);
    if (!result || !std::holds_alternative<QImage>(*result)) return std::nullopt;
    return std::get<QImage>(std::move(*result));
}

void CompositionFrameSource::handOver(const QImage& frame, double t) {
    const State& s = *state_;
    if (!s.videoComposition) return;
    // Looked up afresh, so the frame is stored with the plan now set, which may differ from the
    // one it was drawn from.
    const auto instruction = s.videoComposition->instructionAt(t);
    const auto* montage = dynamic_cast<const PLInstruction*>(instruction.get());
    if (montage && montage->plan() && montage->plan()->sink)
        montage->plan()->sink->store(frame, montage->plan(), t);
}

CompositionResult CompositionFrameSource::liveFrameAt(double t, const LiveClipEdit& edit,
                                                       bool* drawnOverKept) {
    State& s = *state_;
    if (drawnOverKept) *drawnOverKept = false;
    if (!s.videoComposition || !s.context) return CompositorError{};
    const auto instruction = s.videoComposition->instructionAt(t);
    const auto* montage = dynamic_cast<const PLInstruction*>(instruction.get());
    if (!montage || !montage->plan()) return *composeAt(t, kNeverStop);
    const std::shared_ptr<const RenderPlan>& plan = montage->plan();
    // `parts` are drawn straight away, `refused` leads to a full composition, and `none` decodes
    // the sources once and lets `prepare` settle which of the other two applies.
    LiveClipFrames::Kept kept = s.live.keptFor(t, edit);
    if (kept == LiveClipFrames::Kept::none) {
        const auto ticks = ticksAt(t);
        if (!ticks) return CompositorError{};
        const auto ids = instruction->requiredSourceTrackIDs();
        std::unordered_map<std::int32_t, QImage> frames;
        if (ids && !ids->empty()) frames = *s.frames(*ticks, *ids, kNeverStop);
        kept = s.live.prepare(*plan, t, edit, std::move(frames)) ? LiveClipFrames::Kept::parts
                                                                 : LiveClipFrames::Kept::refused;
    }
    if (kept == LiveClipFrames::Kept::refused) return *composeAt(t, kNeverStop);
    const std::optional<QImage> buffer = s.context->newPixelBuffer();
    if (!buffer) return CompositorError{};
    // When the kept parts cannot be drawn the whole frame is composed instead, and `drawnOverKept`
    // stays false.
    if (!s.live.draw(*plan, buffer->size(), CompositionRenderContext::writablePixels(*buffer),
                     std::size_t(buffer->bytesPerLine())))
        return *composeAt(t, kNeverStop);
    if (plan->sink) plan->sink->store(*buffer, plan, t);
    if (drawnOverKept) *drawnOverKept = true;
    return *buffer;
}

std::optional<Image> CompositionFrameSource::recipeAt(double t) {
    State& s = *state_;
    s.live.clear();
    if (!s.videoComposition || !s.context) return std::nullopt;
    const auto ticks = ticksAt(t);
    if (!ticks) return std::nullopt;
    const auto instruction = s.videoComposition->instructionAt(t);
    if (!instruction) return std::nullopt;
    const auto ids = instruction->requiredSourceTrackIDs();
    std::unordered_map<std::int32_t, QImage> frames;
    SourcePlanes planes;
    if (ids && !ids->empty()) {
        auto decoded = s.frames(*ticks, *ids, kNeverStop, &planes);
        if (!decoded) return std::nullopt;
        frames = std::move(*decoded);
    }
    s.prefetchAfter(t);
    // The callback does nothing because the result is the recipe returned below, not a composed
    // frame.
    CompositionRequest request(t, instruction, std::move(frames), s.context,
                               [](CompositionResult) {});
    request.setSourcePlanes(std::move(planes));
    return PLCompositor::recipe(request);
}

// Returns nullopt only for a request that was stopped; failures come back as a CompositorError
// value, so callers can tell the two apart.
std::optional<CompositionResult> CompositionFrameSource::composeAt(
    double t, const std::function<bool()>& stop, bool toSink) {
    State& s = *state_;
    if (!s.videoComposition || !s.context) return CompositorError{};
    const auto ticks = ticksAt(t);
    if (!ticks) return CompositorError{};
    const auto instruction = s.videoComposition->instructionAt(t);
    if (!instruction) return CompositorError{};
    const auto ids = instruction->requiredSourceTrackIDs();
    std::unordered_map<std::int32_t, QImage> frames;
    SourcePlanes planes;
    if (ids && !ids->empty()) {
        auto decoded = s.frames(*ticks, *ids, stop, &planes);
        if (!decoded) return std::nullopt;
        frames = std::move(*decoded);
    }
    if (stop && stop()) return std::nullopt;
    // Comes after the frames are collected, since posting replaces the slot, and before composing,
    // so that the worker decodes meanwhile.
    s.prefetchAfter(t);

    std::optional<CompositionResult> result;
    // The callback writes to a local variable, so `handle` has to answer before it returns; with
    // no answer by then, the outcome is a CompositorError.
    CompositionRequest request(t, instruction, std::move(frames), s.context,
                               [&result](CompositionResult r) { result = std::move(r); });
    // Known opaque without a look at every pixel.
    request.setSourcePlanes(std::move(planes));
    if (!toSink) {
        if (std::optional<QImage> drawn = PLCompositor::draw(request)) return std::move(*drawn);
        return CompositorError{};
    }
    PLCompositor::handle(request);
    if (!result) return CompositorError{};
    return std::move(*result);
}

}  // namespace pelmora
