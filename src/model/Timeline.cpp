/*
 * Finds, creates and edits clips and tracks on a timeline. Lookups by id go through one search
 * that yields a track and clip index, and edits use those indices to reach into the nested
 * copy-on-write lists. Appending pages first makes sure a main track exists, then adds the clips
 * in a single edit and packs the track. A small table gives each track kind its title, symbol and
 * visibility.
 */
#include "model/Timeline.h"
#include "model/CowVectorJson.h"
#include "model/Json.h"

#include "model/Design.h"

namespace pelmora {

namespace {

struct TrackKindInfo {
    std::string_view title;
    std::string_view symbol;
    bool visual;
};

// Rows follow the order of TrackKind, which indexes them directly without a bounds check.
constexpr TrackKindInfo trackKindInfo[] = {
    {"Video", "film", true},
    {"Overlay", "square.on.square", true},
    {"Text", "textformat", true},
    {"Audio", "waveform", false},
    {"Captions", "captions.bubble", true},
    {"Camera", "camera.viewfinder", false},
};

const TrackKindInfo& info(TrackKind kind) {
    return trackKindInfo[static_cast<std::size_t>(kind)];
}

}  // namespace

std::string_view getTitle(TrackKind kind) {
    return info(kind).title;
}
std::string_view getSymbol(TrackKind kind) {
    return info(kind).symbol;
}
bool isVisual(TrackKind kind) {
    return info(kind).visual;
}

Timeline Timeline::makeDefault() {
    Track main;
    main.kind = TrackKind::video;
    main.isMain = true;
    Timeline t;
    t.tracks.push_back(std::move(main));
    t.fps = 30;
    return t;
}

std::optional<ClipLocation> Timeline::locateClip(const Uuid& clipID) const {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const auto& clips = tracks[t].clips;
        for (std::size_t c = 0; c < clips.size(); ++c)
            if (clips[c].id == clipID) return ClipLocation{t, c};
    }
    return std::nullopt;
}

std::optional<Clip> Timeline::findClip(const Uuid& clipID) const {
    auto at = locateClip(clipID);
    if (!at) return std::nullopt;
    // Returns a copy, so changing it does not alter the timeline; use locateClip to edit in place.
    return tracks[at->trackIndex].clips[at->clipIndex];
}

std::size_t Timeline::findMainTrackIndex() const {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].isMain) return i;
    return 0;
}

// When tracks exist but none is marked main, nothing is added or flagged and index 0 is returned,
// so the first track serves as the main one.
std::size_t Timeline::ensureMainTrack() {
    if (tracks.empty()) {
        Track main;
        main.kind = TrackKind::video;
        main.isMain = true;
        tracks.push_back(std::move(main));
    }
    return findMainTrackIndex();
}

void Timeline::appendPageClips(const std::vector<Design>& pages, const Rect& frame) {
    constexpr double shortestPageClip = 1.5;
    constexpr double pushDuration = 0.45;
    const std::size_t main = ensureMainTrack();
    tracks.edit(main, [&](Track& track) {
        // The running start time begins at the track's current end. If that is 4 s, pages of 1 s
        // and 3 s start at 4 and 5.5, the first being stretched to 1.5 s.
        double t = track.computeEndTime();
        for (const Design& page : pages) {
            Clip clip;
            clip.layer.name = page.name;
            clip.layer.content = LayerContent::design(page.id);
            clip.layer.frame = frame;
            clip.start = t;
            // A duration that is not a number takes the shortest length too.
            clip.duration = page.duration > shortestPageClip ? page.duration : shortestPageClip;
            if (t > 0) clip.transition = Transition{TransitionKind::push, pushDuration};
            t += clip.duration;
            track.clips.push_back(std::move(clip));
        }
    });
    // Must follow the edit, so that the new clips are laid end to end along with the earlier ones.
    packMainTrack();
}

bool Timeline::isEmpty() const {
    for (const Track& track : tracks)
        if (!track.clips.empty()) return false;
    return true;
}

void Timeline::clearBehindSubject(const Uuid& clipID) {
    auto at = locateClip(clipID);
    if (!at) return;
    // Leaves the clip shared when there is nothing to clear.
    if (!tracks[at->trackIndex].clips[at->clipIndex].behindSubject) return;
    // Writable access is needed at both levels: first to the track, then to the clip inside it.
    tracks.mutableAt(at->trackIndex).clips.mutableAt(at->clipIndex).behindSubject.reset();
}

PELMORA_DEFINE_RECORD(Track, id, kind, clips, isMuted, isHidden, isLocked, isMain)
PELMORA_DEFINE_RECORD(Marker, id, time, label)
PELMORA_DEFINE_EMPTY_RECORD(CanvasFill::Black)
PELMORA_DEFINE_EMPTY_RECORD(CanvasFill::Blur)
PELMORA_DEFINE_KEYED_ENUM(CanvasFill)
PELMORA_DEFINE_RECORD(Timeline, tracks, fps, motionBlur, markers, canvas)

}  // namespace pelmora
