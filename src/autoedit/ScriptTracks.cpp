// The made clips of a script video put into the timeline: the main track takes the
// backgrounds, the generated kinds of track are cleared, fresh packed tracks are appended.

#include <algorithm>
#include <utility>

#include "autoedit/ScriptVideo.h"

namespace pelmora::ScriptVideo {

namespace {

// Puts finished clips on timeline tracks without overlaps. Ranges are half-open, so a clip that
// starts exactly where another ends does not overlap it and can share its track. packTracks relies
// on this test to spread the clips of one kind over lanes, and replaceTracks uses it for overlays
// and texts after clearing the old generated tracks. The main track must be filled and its id
// noted before that clearing, because erasing tracks shifts indices.
bool clipsOverlap(const Clip& a, const Clip& b) {
    return a.start < b.start + b.duration && b.start < a.start + a.duration;
}

Track makeScriptTrack(TrackKind kind, std::vector<Clip> clips) {
    Track track;
    track.id = Uuid::random();
    track.kind = kind;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    return track;
}

bool isGeneratedKind(TrackKind kind) {
    return kind == TrackKind::overlay || kind == TrackKind::text || kind == TrackKind::audio ||
           kind == TrackKind::caption || kind == TrackKind::camera;
}

}  // namespace

// The stable sort is what keeps clips with equal starts in their given order, and so makes the
// packing repeatable.
void sortClipsByStart(std::vector<Clip>& clips) {
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
}

// Copies the matching clips and leaves the input untouched, so the same list can be packed once
// per kind.
std::vector<Track> packTracks(TrackKind kind, const std::vector<PlacedClip>& placed) {
    std::vector<Clip> clips;
    for (const PlacedClip& item : placed)
        if (item.kind == kind) clips.push_back(item.clip);
    // Placing in order of start is what keeps the number of lanes minimal; first-fit on unsorted
    // clips could open more.
    sortClipsByStart(clips);
    std::vector<std::vector<Clip>> lanes;
    for (Clip& clip : clips) {
        // Takes the first lane with no clash. Clips at 0 to 2, 1 to 3 and 2 to 4 give two lanes:
        // the second clip opens a new one and the third returns to the first.
        const auto fits = std::find_if(lanes.begin(), lanes.end(), [&](const std::vector<Clip>& lane) {
            return std::none_of(lane.begin(), lane.end(),
                                [&](const Clip& other) { return clipsOverlap(clip, other); });
        });
        if (fits != lanes.end()) fits->push_back(std::move(clip));
        else lanes.push_back({std::move(clip)});
    }
    std::vector<Track> tracks;
    tracks.reserve(lanes.size());
    for (std::vector<Clip>& lane : lanes) tracks.push_back(makeScriptTrack(kind, std::move(lane)));
    return tracks;
}

void replaceTracks(Project& project, std::vector<Clip> backgrounds,
                   const std::vector<PlacedClip>& placed, Clip camera, std::optional<Clip> song) {
    Timeline& timeline = project.timeline;
    // A timeline without tracks gets its main video track first.
    const std::size_t main = timeline.ensureMainTrack();
    timeline.tracks.edit(main, [&](Track& track) {
        track.clips.clear();
        for (Clip& clip : backgrounds) track.clips.push_back(std::move(clip));
    });
    // The track that took the backgrounds stays, even when it is not marked main.
    const Uuid mainID = timeline.tracks[main].id;
    // Tracks marked main survive whatever their kind, and so do kinds that isGeneratedKind does
    // not list.
    timeline.tracks.eraseIf([&](const Track& track) {
        return track.id != mainID && !track.isMain && isGeneratedKind(track.kind);
    });
    // Overlays are appended before texts. Placed clips of any other kind are not used here.
    for (Track& track : packTracks(TrackKind::overlay, placed))
        timeline.tracks.push_back(std::move(track));
    for (Track& track : packTracks(TrackKind::text, placed))
        timeline.tracks.push_back(std::move(track));
    timeline.tracks.push_back(makeScriptTrack(TrackKind::camera, {std::move(camera)}));
    if (song) timeline.tracks.push_back(makeScriptTrack(TrackKind::audio, {std::move(*song)}));
}

}  // namespace pelmora::ScriptVideo
