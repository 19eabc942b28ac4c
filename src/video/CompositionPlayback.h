#pragma once
// Plays a built composition without a window: the decoded source frames of its video tracks at
// any composition time (one decoder per clip, reading on from the last frame when time moves
// forward), the composed frame of the video composition at a time, and its mixed sound
// (48 kHz float, every sound track through its volume automation, speed changes with the
// pitch kept, voice clean-up taps). The exports, stills and the player's preview loop read
// frames and sound through these.
//
// One object serves one caller at a time; make one per export or per preview.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QImage>

#include "platform/imaging/Image.h"
#include "video/Composition.h"
#include "video/LiveClipEdit.h"
#include "video/PLCompositor.h"

namespace pelmora {

class CompositionVideoReader {
public:
    // With `keptFrameBytes`, the decoders keep the frames they pass, up to that many bytes
    // all told, for times asked again (a drag going back).
    explicit CompositionVideoReader(std::shared_ptr<const Composition> composition,
                                    std::size_t keptFrameBytes = 0);
    ~CompositionVideoReader();
    CompositionVideoReader(const CompositionVideoReader&) = delete;
    CompositionVideoReader& operator=(const CompositionVideoReader&) = delete;

    // The frame each listed video track shows at composition time t (ticks), as stored in the
    // file (not turned upright; the plan's orientations do that), in
    // QImage::Format_ARGB32_Premultiplied. A track in a gap, past its end or whose file cannot
    // be decoded at that time has no entry.
    std::unordered_map<std::int32_t, QImage> framesAt(MediaTicks t,
                                                      const std::vector<std::int32_t>& trackIDs);
    // The same, asking `stop` before each frame decoded on the way; none once it answered
    // true (the decoders stay sound for any next time). With `planes`, the decoded pictures
    // the frames were converted from go there, where the decoders kept them.
    std::optional<std::unordered_map<std::int32_t, QImage>> framesAt(
        MediaTicks t, const std::vector<std::int32_t>& trackIDs,
        const std::function<bool()>& stop, SourcePlanes* planes = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Composes frames of a video composition in time order: decodes the sources its instruction
// asks for and hands them to the compositor.
class CompositionFrameSource {
public:
    // `keptFrameBytes`: as the reader's.
    CompositionFrameSource(std::shared_ptr<const Composition> composition,
                           std::shared_ptr<const VideoComposition> videoComposition,
                           std::size_t keptFrameBytes = 0);
    ~CompositionFrameSource();

    // The composed frame at t seconds (QImage::Format_ARGB32_Premultiplied, the render size);
    // none when the compositor fails (its error) or there is no instruction.
    CompositionResult frameAt(double t);
    // The same, asking `stop` while the sources are decoded: none, with nothing composed or
    // stored, once it answered true (a newer request made this one pointless).
    std::optional<CompositionResult> frameAt(double t, const std::function<bool()>& stop);
    // The frame frameAt(t, stop) would give, drawn before its time: nothing reaches the plan's
    // sink until it is handed over. None where frameAt would give none or an error.
    std::optional<QImage> frameAheadAt(double t, const std::function<bool()>& stop);
    // Hands a frame drawn ahead for t to the sink of the plan at t, as frameAt would have.
    void handOver(const QImage& frame, double t);
    // The frame at t as the compositor's recipe, not drawn, holding the decoded sources it
    // draws from (for a caller that draws it straight where it is wanted); none where frameAt
    // would give none. Nothing reaches the plan's sink.
    std::optional<Image> recipeAt(double t);
    // The frame at t while the edit's clip is dragged and time stands still: the first frame
    // of the edit keeps everything but the clip, the next ones draw only the clip over that
    // (a full frame where the clip cannot be drawn apart). frameAt lets go of what was kept.
    // `drawnOverKept` tells whether the clip was drawn over kept parts.
    CompositionResult liveFrameAt(double t, const LiveClipEdit& edit,
                                  bool* drawnOverKept = nullptr);
    // Draws the next frames with another video composition of the same composition (a restyle:
    // the decoders stay open).
    void setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition);

private:
    // `toSink`: the frame goes to the plan's sink as it is drawn.
    std::optional<CompositionResult> composeAt(double t, const std::function<bool()>& stop,
                                               bool toSink = true);

    struct State;
    std::unique_ptr<State> state_;
};

class CompositionSoundRenderer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    CompositionSoundRenderer(std::shared_ptr<const Composition> composition,
                             std::shared_ptr<const CompositionAudioMix> audioMix);
    ~CompositionSoundRenderer();
    CompositionSoundRenderer(const CompositionSoundRenderer&) = delete;
    CompositionSoundRenderer& operator=(const CompositionSoundRenderer&) = delete;

    // Mixed sound from the current position: fills `frames` interleaved stereo frames (silence
    // where nothing sounds) and moves on by as many. Throws MediaError when a file that was
    // readable at build time cannot be decoded now.
    void render(float* out, std::size_t frames);
    // Moves the position to a composition time.
    void seek(MediaTicks t);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
