#pragma once
// The platform player of the montage preview: plays one built composition (its item) at rate 0
// or 1, seeks exactly, announces the end, and lets the video composition of its item be
// replaced in place.
//
// Pictures: a render thread asks the item's frame source for the frame due (the decoders read
// the next one meanwhile); the compositor hands each frame to the plan's sink. While playing,
// the render thread then draws the next frame ahead and keeps it, so that its tick hands it to
// the sink at once: a frame's drawing has the whole period before it. Only the latest request
// is served: after a seek the requests it superseded are dropped, not queued.
// Sound: the item's mix through the desktop's audio output; the clock is the sound heard. With
// no device, or once it is lost, a monotonic wall clock (the scheduler's) goes on from the same
// position. Everything here runs on the main thread; handlers are called there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/Scheduler.h"
#include "video/Composition.h"
#include "video/LiveClipEdit.h"

namespace pelmora {

class AudioOutput;

// What one built composition plays.
struct PlayerItem {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> videoComposition;
    std::shared_ptr<const CompositionAudioMix> audioMix;
    double duration = 0;  // seconds
};

class CompositionPlayer {
public:
    explicit CompositionPlayer(Scheduler& scheduler);
    ~CompositionPlayer();
    CompositionPlayer(const CompositionPlayer&) = delete;
    CompositionPlayer& operator=(const CompositionPlayer&) = delete;

    // Plays this item from now on (none: nothing); the rate and position stay.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
    // Replaces the current item's video composition; a paused picture is drawn again. With a
    // live edit (a clip being dragged), the paused picture keeps everything but that clip from
    // the edit's first frame and draws only the clip again.
    void setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition,
                             const std::optional<LiveClipEdit>& live = std::nullopt);

    void play();
    void pause();
    // Pauses and ends the render thread once the frame it draws is done; nothing is drawn
    // after (seeks then never complete). For the process's end: the player of a project left
    // open outlives main, and a frame drawn while the statics go reads freed memory.
    void endRendering();
    // 1 while playing, else 0.
    int rate() const { return playing_ ? 1 : 0; }
    // Moves to t (clamped to the item) exactly; `completion` runs once the frame there was
    // composed, or at once without an item. A later seek completes the earlier ones.
    void seek(double t, std::function<void()> completion = {});
    // Seconds; while playing, the sound heard (or the wall clock), never going back.
    double currentTime() const;

    // Silence in place of the mix; the clock runs on.
    void setMuted(bool muted);
    bool isMuted() const { return muted_; }

    // Called when playing reaches the end of the item (the player has paused there).
    void setEndHandler(std::function<void()> handler) { endHandler_ = std::move(handler); }
    // Called after each composed frame reached the sink.
    void setFrameHandler(std::function<void()> handler) { frameHandler_ = std::move(handler); }
    // Calls `observer` with the current time every `interval` seconds while playing; returns
    // the token that removes it.
    int addPeriodicTimeObserver(double interval, std::function<void(double)> observer);
    void removeTimeObserver(int token);

    // For the benchmarks and tests: frames composed while playing, those that came later than
    // a frame period after they were due, and whether the clock is the sound's; of the last
    // frame composed, how long after its time it arrived and how long the render thread spent
    // on it (seconds).
    // Also every frame drawn, playing or paused: in full, or a dragged clip alone over the
    // kept rest of the frame; and the frames drawn ahead of their tick while playing (shown
    // or, after a seek or a change, dropped).
    struct Stats {
        std::int64_t framesComposed = 0;
        std::int64_t framesLate = 0;
        double lastLateness = 0;
        double lastDrawSeconds = 0;
        std::int64_t framesDrawnInFull = 0;
        std::int64_t framesDrawnLive = 0;
        std::int64_t framesDrawnAhead = 0;
        int underruns = 0;
        bool soundClock = false;
    };
    Stats stats() const;

private:
    struct Renderer;
    struct Observer {
        double interval = 0;
        std::function<void(double)> call;
        std::unique_ptr<ScheduledTask> task;
    };

    double frameRate() const;
    void tick();
    void scheduleTick();
    void scheduleObserver(int token);
    // A seek's frame overtakes every frame asked before it that is still decoding.
    void requestFrame(double t, const std::optional<LiveClipEdit>& live = std::nullopt,
                      bool seek = false);
    void startSound();
    void stopSound();
    void frameComposed(std::uint64_t serial, double due, double composedAt, double drawSeconds);

    Scheduler& scheduler_;
    std::shared_ptr<PlayerItem> item_;
    std::shared_ptr<Renderer> renderer_;
    std::unique_ptr<AudioOutput> sound_;
    bool playing_ = false;
    bool muted_ = false;
    bool renderingEnded_ = false;
    // Where the clock stands: the position at the anchor, and while playing the anchor's
    // scheduler time (wall clock) or the sound started there.
    mutable double position_ = 0;
    mutable Scheduler::Clock::time_point anchorTime_;
    mutable bool soundClock_ = false;
    // The sound heard of the current run, never going back.
    mutable double lastHeard_ = 0;
    std::unique_ptr<ScheduledTask> tickTask_;
    std::function<void()> endHandler_;
    std::function<void()> frameHandler_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
    std::uint64_t nextSerial_ = 1;
    std::map<std::uint64_t, std::function<void()>> seekCompletions_;
    Stats stats_;
    // Frame reports arriving after the player is gone find this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pelmora
