#include "video/CompositionPlayer.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/audio_io/AudioOutput.h"
#include "platform/core/MainQueue.h"
#include "video/CompositionPlayback.h"

namespace pelmora {
namespace {

// A time this close below a frame's start (in frames) counts as that frame.
constexpr double kFrameSlack = 1e-4;
// Decoded frames kept for a drag going back: 96 MiB, 32 frames of 1080 x 1920 (about a second).
constexpr std::size_t kKeptFrameBytes = std::size_t(96) << 20;

}  // namespace

struct CompositionPlayer::Renderer {
    struct Request {
        std::uint64_t serial = 0;
        double time = 0;
        std::shared_ptr<PlayerItem> item;
        std::shared_ptr<const VideoComposition> videoComposition;
        std::optional<LiveClipEdit> live;
        bool seek = false;
        bool playing = false;  // asked while playing: the next frame is drawn ahead
    };
    // The frame after the last one asked while playing, drawn before its time so that its
    // tick finds it ready, and how long drawing it took.
    struct Ahead {
        std::shared_ptr<PlayerItem> item;
        std::shared_ptr<const VideoComposition> videoComposition;
        double time = 0;
        QImage frame;
        double drawSeconds = 0;
    };
    using Done = std::function<void(std::uint64_t serial, double time, double drawSeconds)>;

    std::mutex lock;
    std::condition_variable wake;
    std::optional<Request> pending;  // only the latest: a newer request drops the older
    bool stopping = false;
    Done done;
    std::atomic<std::int64_t> drawnInFull{0};
    std::atomic<std::int64_t> drawnLive{0};
    std::atomic<std::int64_t> drawnAhead{0};
    // The latest seek's serial: a frame asked before it stops decoding and is not drawn, so
    // a scrub paints the time asked last without waiting for the ones it passed.
    std::atomic<std::uint64_t> latestSeek{0};
    // A request is waiting: a frame drawn ahead stops decoding for it.
    std::atomic<bool> asked{false};
    std::thread worker;

    // The render thread's own.
    std::shared_ptr<const Composition> composition;
    std::unique_ptr<CompositionFrameSource> source;
    std::optional<Ahead> ahead;

    explicit Renderer(Done report) : done(std::move(report)) {
        worker = std::thread([this] { run(); });
    }
    ~Renderer() {
        {
            std::lock_guard guard(lock);
            stopping = true;
            asked = true;  // a frame being drawn ahead stops decoding
        }
        wake.notify_all();
        worker.join();
    }

    void post(Request request) {
        if (request.seek) latestSeek = request.serial;
        {
            std::lock_guard guard(lock);
            pending = std::move(request);
            asked = true;
        }
        wake.notify_one();
    }

    void run() {
        pthread_setname_np(pthread_self(), "pelmora-frames");
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || pending.has_value(); });
            if (stopping) break;
            Request request = std::move(*pending);
            pending.reset();
            asked = false;
            guard.unlock();
            if (handOverAhead(request)) {
                ++drawnInFull;
                done(request.serial, request.time, ahead->drawSeconds);
            } else {
                const auto started = std::chrono::steady_clock::now();
                if (draw(request)) done(request.serial, request.time, secondsSince(started));
            }
            ahead.reset();
            if (request.playing && !request.live) drawAhead(request);
            request = {};
            guard.lock();
        }
        guard.unlock();
        ahead.reset();
        source.reset();
    }

    static double secondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The frame drawn ahead goes to the sink when it is the one asked for, of the same item
    // and video composition.
    bool handOverAhead(const Request& request) {
        if (!ahead || request.live || !source || ahead->item != request.item ||
            ahead->videoComposition != request.videoComposition ||
            std::abs(ahead->time - request.time) > 1e-6)
            return false;
        source->handOver(ahead->frame, request.time);
        return true;
    }

    // Draws the frame after the one just asked for, unless the item ends first; a request
    // arriving meanwhile stops its decoding.
    void drawAhead(const Request& request) {
        if (!source || !request.item || !request.videoComposition) return;
        const double fps = double(std::max(request.videoComposition->frameRate, 1));
        const double next = (std::floor(request.time * fps + 0.5) + 1) / fps;
        if (next >= request.item->duration - 2e-6) return;
        const std::function<bool()> wanted = [this] {
            return asked.load(std::memory_order_relaxed);
        };
        const auto started = std::chrono::steady_clock::now();
        std::optional<QImage> frame = source->frameAheadAt(next, wanted);
        if (!frame) return;
        ahead = Ahead{request.item, request.videoComposition, next, std::move(*frame),
                      secondsSince(started)};
        ++drawnAhead;
    }

    // False when a later seek made the frame pointless before it was drawn.
    bool draw(const Request& request) {
        if (!request.item || !request.item->composition || !request.videoComposition)
            return true;
        if (request.item->composition != composition || !source) {
            source.reset();
            composition = request.item->composition;
            source = std::make_unique<CompositionFrameSource>(
                composition, request.videoComposition, kKeptFrameBytes);
        } else {
            source->setVideoComposition(request.videoComposition);
        }
        // A frame the compositor cannot draw leaves the last picture up.
        bool live = false;
        if (request.live) {
            (void)source->liveFrameAt(request.time, *request.live, &live);
        } else {
            const std::function<bool()> overtaken = [this, serial = request.serial] {
                return latestSeek.load(std::memory_order_relaxed) > serial;
            };
            if (!source->frameAt(request.time, overtaken)) return false;
        }
        ++(live ? drawnLive : drawnInFull);
        return true;
    }
};

CompositionPlayer::CompositionPlayer(Scheduler& scheduler) : scheduler_(scheduler) {}

CompositionPlayer::~CompositionPlayer() {
    alive_.reset();
    tickTask_.reset();
    observers_.clear();
    stopSound();
    renderer_.reset();
}

double CompositionPlayer::frameRate() const {
    const int fps = item_ && item_->videoComposition ? item_->videoComposition->frameRate : 30;
    return double(std::max(fps, 1));
}

void CompositionPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    const bool wasPlaying = playing_;
    if (wasPlaying) {
        position_ = currentTime();
        stopSound();
    }
    item_ = std::move(item);
    if (!item_) {
        playing_ = false;
        tickTask_.reset();
        for (auto& [token, observer] : observers_) observer.task.reset();
        return;
    }
    position_ = std::clamp(position_, 0.0, std::max(item_->duration, 0.0));
    if (wasPlaying) {
        anchorTime_ = scheduler_.now();
        startSound();
    }
}

void CompositionPlayer::setVideoComposition(
    std::shared_ptr<const VideoComposition> videoComposition,
    const std::optional<LiveClipEdit>& live) {
    if (!item_) return;
    auto next = std::make_shared<PlayerItem>(*item_);
    next->videoComposition = std::move(videoComposition);
    item_ = std::move(next);
    if (!playing_) requestFrame(position_, live);
}

void CompositionPlayer::play() {
    if (playing_ || !item_) return;
    if (position_ >= item_->duration) return;  // stays at the end, as the platform's does
    playing_ = true;
    anchorTime_ = scheduler_.now();
    startSound();
    tick();
    for (auto& [token, observer] : observers_) scheduleObserver(token);
}

void CompositionPlayer::pause() {
    if (!playing_) return;
    position_ = currentTime();
    playing_ = false;
    stopSound();
    tickTask_.reset();
    for (auto& [token, observer] : observers_) observer.task.reset();
}

void CompositionPlayer::endRendering() {
    pause();
    renderingEnded_ = true;
    renderer_.reset();  // joins the thread
}

void CompositionPlayer::seek(double t, std::function<void()> completion) {
    const double end = item_ ? std::max(item_->duration, 0.0) : 0.0;
    position_ = std::isfinite(t) ? std::clamp(t, 0.0, end) : 0.0;
    if (!item_) position_ = std::isfinite(t) ? std::max(t, 0.0) : 0.0;
    if (playing_) {
        stopSound();
        anchorTime_ = scheduler_.now();
        startSound();
    }
    if (!item_) {
        if (completion) completion();
        return;
    }
    const std::uint64_t serial = nextSerial_;
    if (completion) seekCompletions_.emplace(serial, std::move(completion));
    requestFrame(position_, std::nullopt, true);
    if (playing_) scheduleTick();
}

double CompositionPlayer::currentTime() const {
    if (!playing_) return position_;
    double t = position_;
    if (soundClock_) {
        const std::optional<double> heard = sound_ ? sound_->playedSeconds() : std::nullopt;
        if (heard) {
            lastHeard_ = std::max(lastHeard_, *heard);
            t = position_ + lastHeard_;
        } else {
            // The device went away: the wall clock goes on from where the sound was.
            soundClock_ = false;
            position_ += lastHeard_;
            lastHeard_ = 0;
            anchorTime_ = scheduler_.now();
        }
    }
    if (!soundClock_) {
        t = position_ + std::chrono::duration<double>(scheduler_.now() - anchorTime_).count();
    }
    return item_ ? std::min(t, std::max(item_->duration, 0.0)) : t;
}

void CompositionPlayer::setMuted(bool muted) {
    muted_ = muted;
    if (sound_) sound_->setMuted(muted);
}

int CompositionPlayer::addPeriodicTimeObserver(double interval,
                                               std::function<void(double)> observer) {
    const int token = nextObserver_++;
    observers_[token] = Observer{std::max(interval, 0.001), std::move(observer), nullptr};
    if (playing_) scheduleObserver(token);
    return token;
}

void CompositionPlayer::removeTimeObserver(int token) {
    observers_.erase(token);
}

void CompositionPlayer::scheduleObserver(int token) {
    auto found = observers_.find(token);
    if (found == observers_.end()) return;
    found->second.task = scheduler_.after(seconds(found->second.interval), [this, token] {
        auto it = observers_.find(token);
        if (it == observers_.end() || !playing_) return;
        const auto call = it->second.call;  // the call may remove the observer
        scheduleObserver(token);
        if (call) call(currentTime());
    });
}

CompositionPlayer::Stats CompositionPlayer::stats() const {
    Stats s = stats_;
    if (renderer_) {
        s.framesDrawnInFull = renderer_->drawnInFull.load();
        s.framesDrawnLive = renderer_->drawnLive.load();
        s.framesDrawnAhead = renderer_->drawnAhead.load();
    }
    if (sound_) s.underruns = sound_->underruns();
    s.soundClock = soundClock_;
    return s;
}

void CompositionPlayer::tick() {
    if (!playing_ || !item_) return;
    const double t = currentTime();
    if (t >= item_->duration - 2e-6) {
        position_ = std::max(item_->duration, 0.0);
        playing_ = false;
        stopSound();
        tickTask_.reset();
        for (auto& [token, observer] : observers_) observer.task.reset();
        requestFrame(position_);
        if (endHandler_) endHandler_();
        return;
    }
    const double fps = frameRate();
    requestFrame(std::floor(t * fps + kFrameSlack) / fps);
    scheduleTick();
}

void CompositionPlayer::scheduleTick() {
    const double fps = frameRate();
    const double t = currentTime();
    double next = (std::floor(t * fps + kFrameSlack) + 1) / fps;
    if (item_) next = std::min(next, std::max(item_->duration, 0.0));  // a tick at the end
    // A microsecond early: clocks that count in rounded steps still find the tick due, and
    // the slack of the floor counts it as its frame.
    tickTask_ = scheduler_.after(seconds(std::max(next - t - 1e-6, 0.0)), [this] { tick(); });
}

void CompositionPlayer::requestFrame(double t, const std::optional<LiveClipEdit>& live,
                                     bool seek) {
    if (!item_ || renderingEnded_) return;
    if (!renderer_) {
        // The report goes to the main thread and is dropped once this player is gone.
        renderer_ = std::make_shared<Renderer>(
            [this, watch = std::weak_ptr<char>(alive_)](std::uint64_t serial, double due,
                                                        double drawSeconds) {
                runOnMain([this, watch, serial, due, drawSeconds] {
                    if (!watch.expired()) frameComposed(serial, due, currentTime(), drawSeconds);
                });
            });
    }
    renderer_->post({nextSerial_++, t, item_, item_->videoComposition, live, seek, playing_});
}

void CompositionPlayer::frameComposed(std::uint64_t serial, double due, double composedAt,
                                       double drawSeconds) {
    if (playing_) {
        ++stats_.framesComposed;
        if (composedAt - due > 1.0 / frameRate()) ++stats_.framesLate;
        stats_.lastLateness = composedAt - due;
        stats_.lastDrawSeconds = drawSeconds;
    }
    // This frame completes its own seek and every earlier one.
    while (!seekCompletions_.empty() && seekCompletions_.begin()->first <= serial) {
        auto completion = std::move(seekCompletions_.begin()->second);
        seekCompletions_.erase(seekCompletions_.begin());
        if (completion) completion();
    }
    if (frameHandler_) frameHandler_();
}

void CompositionPlayer::startSound() {
    soundClock_ = false;
    lastHeard_ = 0;
    if (!item_ || !item_->composition || !item_->composition->hasTrack(CompositionMediaKind::audio))
        return;
    const std::optional<MediaTicks> at = ticksFromSeconds(position_);
    if (!at) return;
    auto renderer = std::make_shared<CompositionSoundRenderer>(item_->composition, item_->audioMix);
    renderer->seek(*at);
    if (!sound_) sound_ = std::make_unique<AudioOutput>();
    sound_->setMuted(muted_);
    soundClock_ = sound_->start([renderer](float* out, std::size_t frames) {
        renderer->render(out, frames);
    });
    anchorTime_ = scheduler_.now();
}

void CompositionPlayer::stopSound() {
    if (sound_) sound_->stop();
    soundClock_ = false;
}

}  // namespace pelmora
