#pragma once
// The montage: tracks of clips, markers and what shows behind clips that do not fill the frame.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/Clip.h"
#include "model/CowVector.h"
#include "model/Geometry.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora {

struct Design;

enum class TrackKind { video, overlay, text, audio, caption, camera };
PELMORA_ENUM_NAMES(TrackKind, video, overlay, text, audio, caption, camera)

// What the timeline shows for the track ("Captions" for `caption`).
std::string_view getTitle(TrackKind kind);
// The name of the symbol picture beside the track.
std::string_view getSymbol(TrackKind kind);
// False for `audio` and `camera`.
bool isVisual(TrackKind kind);

struct Track {
    Uuid id = Uuid::random();
    TrackKind kind = TrackKind::video;
    CowVector<Clip> clips;  // list order; only the main track is ever sorted (by packing)
    bool isMuted = false;
    bool isHidden = false;
    bool isLocked = false;
    bool isMain = false;  // the first track with the flag is the magnetic main track

    // The latest clip end; 0 without clips.
    double computeEndTime() const;

    bool operator==(const Track&) const = default;
};
PELMORA_RECORD(Track)

struct Marker {
    Uuid id = Uuid::random();
    double time = 0;  // seconds on the timeline
    std::string label;
    bool operator==(const Marker&) const = default;
};
PELMORA_RECORD(Marker)

struct CanvasFill {
    struct Black {
        static constexpr std::string_view caseName = "black";
        bool operator==(const Black&) const = default;
    };
    using Color = UnlabelledCase<"color", RGBA>;
    struct Blur {
        static constexpr std::string_view caseName = "blur";
        bool operator==(const Blur&) const = default;
    };

    std::variant<Black, Color, Blur> value;

    static CanvasFill black() { return {Black{}}; }
    static CanvasFill color(RGBA c) { return {Color{c}}; }
    static CanvasFill blur() { return {Blur{}}; }

    bool operator==(const CanvasFill&) const = default;
};
PELMORA_EMPTY_RECORD(CanvasFill::Black)
PELMORA_EMPTY_RECORD(CanvasFill::Blur)
PELMORA_KEYED_ENUM(CanvasFill)

struct ClipLocation {
    std::size_t trackIndex = 0;
    std::size_t clipIndex = 0;
    bool operator==(const ClipLocation&) const = default;
};

struct Timeline {
    CowVector<Track> tracks;
    int fps = 30;
    std::optional<bool> motionBlur;
    std::vector<Marker> markers;
    std::optional<CanvasFill> canvas;

    // One empty main video track at 30 frames per second.
    static Timeline makeDefault();

    // The first clip with the id, searching tracks in order and each track's clips in list order.
    std::optional<ClipLocation> locateClip(const Uuid& clipID) const;
    std::optional<Clip> findClip(const Uuid& clipID) const;
    // The first track marked main; 0 when none is, also with no tracks at all, so callers
    // check the index against the track count.
    std::size_t findMainTrackIndex() const;
    // The main track's index, after giving a timeline without tracks (a damaged file) a new
    // main video track, so that callers can index it.
    std::size_t ensureMainTrack();
    // True when no track holds a clip.
    bool isEmpty() const;
    void clearBehindSubject(const Uuid& clipID);

    // The latest clip end over all tracks; 0 without clips.
    double computeDuration() const;
    // Sorts the main track by start (stable) and lays its clips end to end from 0.
    void packMainTrack();
    // One clip per page, in order, after the main track's last clip (a timeline without
    // tracks gets a main track): each shows its page in `frame` for the page's duration but
    // at least 1.5 s, and all but a clip starting at 0 come in with a 0.45 s push. The main
    // track is then packed.
    void appendPageClips(const std::vector<Design>& pages, const Rect& frame);

    bool operator==(const Timeline&) const = default;
};
PELMORA_RECORD(Timeline)

}  // namespace pelmora
