#pragma once
// Turns the montage timeline of a project into what playback, export and stills run on: the
// media composition (the pictures of video clips and the sound of sounding clips placed on
// the tick clock), the video composition whose every frame the compositor draws from the
// render plan, and the audio mix (volume envelopes, ducking, voice clean-up, pitch kept).
//
// `build` opens media files and may analyse sound: it blocks, so call it off the main thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Project.h"
#include "sound/SoundProfile.h"
#include "video/Composition.h"
#include "video/FrameSink.h"
#include "video/RenderPlan.h"

namespace pelmora {

// A build that cannot go on: a media file that cannot be opened or read. The message is the
// user's text.
struct CompositionBuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace CompositionBuilder {

// Where one inserted video clip's source frames lie on the clock, and on which track.
struct Segment {
    TickRange range;
    std::int32_t track = 0;
    bool operator==(const Segment&) const = default;
};

struct Output {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> videoComposition;
    std::shared_ptr<const CompositionAudioMix> audioMix;
    std::shared_ptr<const RenderPlan> plan;
    std::vector<Segment> segments;
    MediaTicks duration = 0;  // max(timeline length, 0.5 s)
};

// The composition of the project's timeline; `sink` receives every composed frame (the
// player's; exports pass none); `scale` maps project points to output pixels. Throws
// CompositionBuildError when a media file cannot be read.
Output build(const Project& project, std::shared_ptr<FrameSink> sink, double scale);

// The video composition of a plan, its segments and the composition's duration.
std::shared_ptr<VideoComposition> makeVideoComposition(std::shared_ptr<const RenderPlan> plan,
                                                       const std::vector<Segment>& segments,
                                                       MediaTicks duration);
std::vector<std::shared_ptr<const PLInstruction>> makeInstructions(
    const std::shared_ptr<const RenderPlan>& plan, const std::vector<Segment>& segments,
    MediaTicks duration);

// Places a speed-ramped clip's source on the track from `at`, in pieces of 1/15 s of the
// timeline (at least 4) that each play at the ramp's mean speed over them. Where the file
// (`assetDuration` seconds long) runs out, the clip ends early. Returns the length placed;
// 0 when nothing could be.
MediaTicks insertRampedClip(CompositionTrack& track, const std::filesystem::path& file,
                            const Clip& clip, double assetDuration, MediaTicks at);

// A copy sorted by start, stable.
std::vector<Clip> sortedByStart(const std::vector<Clip>& clips);
// The track's end (0 when empty).
MediaTicks trackEnd(const CompositionTrack& track);

// A source track's display matrix (a, b, c, d, tx, ty) as an orientation.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
ImageOrientation orientation(const Transform& transform);

// What a build knows of one media file (probed once per file).
struct MediaAsset {
    std::filesystem::path file;
    double duration = 0;  // seconds, the whole file's
    bool hasVideo = false;
    Transform preferredTransform;  // of the first video track
    bool hasAudio = false;
};

// Every media file opened by a build, shared by all builds and kept until purged.
class AssetCache {
public:
    static AssetCache& shared();
    // The probed file; throws CompositionBuildError when it cannot be read as media, naming
    // the file as the user knows it (`shownName`: the clip's name; the file's own name when
    // empty), never the library's internal file name.
    std::shared_ptr<const MediaAsset> asset(const std::filesystem::path& file,
                                            const std::string& shownName = {});
    void removeAll();
    std::size_t count() const;

private:
    mutable std::mutex lock_;
    std::map<std::filesystem::path, std::shared_ptr<const MediaAsset>> assets_;
};

}  // namespace CompositionBuilder

// The part of a project on which the composition's layout depends; equal structures share a
// composition and audio mix, and only the video composition is made again.
struct CompositionStructure {
    struct Piece {
        Uuid id;
        std::optional<Uuid> asset;
        double start = 0;
        double duration = 0;
        double trimIn = 0;
        double speed = 1;
        double volume = 1;
        double fadeIn = 0;
        double fadeOut = 0;
        std::optional<double> transition;
        bool operator==(const Piece&) const = default;
    };
    struct Lane {
        TrackKind kind{};
        bool isMain = false;
        bool isHidden = false;
        bool isMuted = false;
        std::vector<Piece> pieces;
        bool operator==(const Lane&) const = default;
    };

    std::vector<Lane> lanes;
    Size canvas;
    int fps = 30;

    explicit CompositionStructure(const Project& project);
    bool operator==(const CompositionStructure&) const = default;
};

}  // namespace pelmora
