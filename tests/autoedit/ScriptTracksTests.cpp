// The tracks a script video leaves: which old tracks go, the order of the new ones, and the
// first-fit packing of overlapping clips.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoedit/ScriptVideo.h"

namespace pelmora::testing {
namespace {

using namespace ScriptVideo;

Clip makeTimedClip(std::string name, double start, double duration) {
    Clip clip;
    clip.layer.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// The track carries a clip named "old", so a test can tell by name whether a track was left alone,
// emptied or refilled.
Track makeKindTrack(TrackKind kind, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.isMain = isMain;
    track.clips.push_back(makeTimedClip("old", 0, 3));
    return track;
}

// A track without clips still gives an empty list, so the outer size equals the number of tracks.
std::vector<std::vector<std::string>> namesByTrack(const std::vector<Track>& tracks) {
    std::vector<std::vector<std::string>> names;
    for (const Track& track : tracks) {
        names.emplace_back();
        for (const Clip& clip : track.clips) names.back().push_back(clip.layer.name);
    }
    return names;
}

TEST(ScriptTracks, FirstFitPacking) {
    const std::vector<PlacedClip> placed{
        {TrackKind::text, makeTimedClip("a1", 0, 1)},
        {TrackKind::text, makeTimedClip("a2", 0.04, 0.96)},
        {TrackKind::text, makeTimedClip("a3", 0.1, 0.9)},
        {TrackKind::overlay, makeTimedClip("icon", 0, 5)},
        // The next card's pieces; b1 starts exactly where a1 ends.
        {TrackKind::text, makeTimedClip("b1", 1, 1)},
        {TrackKind::text, makeTimedClip("b2", 1.5, 1)},
        // Made last but earliest: sorted first; equal starts keep their placing order.
        {TrackKind::text, makeTimedClip("c1", 3, 1)},
        {TrackKind::text, makeTimedClip("c2", 3, 1)},
    };
    // a2 and a3 overlap what came before and open tracks two and three. b1 fits behind a1 because
    // touching ends do not overlap. At 1.5 the first track is busy until 2, so b2 takes the
    // second, free since 1. At 3 both are free: c1 gets the first, and c2, starting with it, the
    // second.
    const std::vector<Track> text = packTracks(TrackKind::text, placed);
    EXPECT_EQ(namesByTrack(text), (std::vector<std::vector<std::string>>{
                                      {"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3"}}));
    for (const Track& track : text) {
        EXPECT_EQ(track.kind, TrackKind::text);
        EXPECT_FALSE(track.isMain || track.isMuted || track.isHidden || track.isLocked);
    }
    // The icon lasts from 0 to 5 across the text clips without pushing them aside, since the kinds
    // are packed separately. A kind with no clips gives no track at all, not an empty one.
    EXPECT_EQ(packTracks(TrackKind::overlay, placed).size(), 1u);
    EXPECT_TRUE(packTracks(TrackKind::audio, placed).empty());

    std::vector<Clip> clips{makeTimedClip("late", 2, 1), makeTimedClip("x", 0, 1),
                            makeTimedClip("y", 0, 2)};
    // The sort must be stable: x and y both start at 0 and keep their order, while "late" moves to
    // the end.
    sortClipsByStart(clips);
    EXPECT_EQ(clips[0].layer.name, "x");
    EXPECT_EQ(clips[1].layer.name, "y");
}

TEST(ScriptTracks, ReplacedTracksAndTheirOrder) {
    Project project;
    project.timeline.tracks = {makeKindTrack(TrackKind::video, true),
                               makeKindTrack(TrackKind::video),
                               makeKindTrack(TrackKind::caption),
                               makeKindTrack(TrackKind::audio)};
    // The ids are noted before the call, because afterwards they are the proof that these two
    // tracks were kept and not rebuilt.
    const Uuid mainID = project.timeline.tracks[0].id;
    const Uuid secondID = project.timeline.tracks[1].id;
    const std::vector<PlacedClip> placed{{TrackKind::text, makeTimedClip("t", 0, 1)},
                                         {TrackKind::overlay, makeTimedClip("o", 0, 1)}};
    replaceTracks(project, {makeTimedClip("bg", 0, 4)}, placed, makeTimedClip("cam", 0, 4),
                  makeTimedClip("song", 0, 4));
    const auto& tracks = project.timeline.tracks;
    std::vector<TrackKind> kinds;
    for (const Track& track : tracks) kinds.push_back(track.kind);
    // The caption and audio tracks go and the second video track stays. The new tracks follow as
    // overlay, text, camera, audio, even though placed lists the text clip first.
    EXPECT_EQ(kinds, (std::vector<TrackKind>{TrackKind::video, TrackKind::video,
                                             TrackKind::overlay, TrackKind::text,
                                             TrackKind::camera, TrackKind::audio}));
    EXPECT_EQ(tracks[0].id, mainID);
    EXPECT_TRUE(tracks[0].isMain);
    // The main track keeps its id but loses its old clip to the background; the second video track
    // keeps its own.
    EXPECT_EQ(namesByTrack(tracks.toVector()),
              (std::vector<std::vector<std::string>>{{"bg"}, {"old"}, {"o"}, {"t"}, {"cam"}, {"song"}}));
    EXPECT_EQ(tracks[1].id, secondID);

    // Again without a song: no audio track, and the old one is gone too.
    replaceTracks(project, {}, {}, makeTimedClip("cam", 0, 4), std::nullopt);
    kinds.clear();
    for (const Track& track : project.timeline.tracks) kinds.push_back(track.kind);
    // The overlay, text and camera tracks from the first call are gone too, so repeated calls do
    // not pile up tracks. The camera is replaced, not doubled, and the main track remains although
    // no backgrounds were given.
    EXPECT_EQ(kinds, (std::vector<TrackKind>{TrackKind::video, TrackKind::video, TrackKind::camera}));
}

TEST(ScriptTracks, TheTrackThatTakesTheBackgroundsStays) {
    // No track marked main: the first, an overlay track, takes the backgrounds and stays.
    Project unmarked;
    // An overlay track would normally be removed, so this one survives purely because it receives
    // the backgrounds. The text track beside it goes.
    unmarked.timeline.tracks = {makeKindTrack(TrackKind::overlay), makeKindTrack(TrackKind::text)};
    replaceTracks(unmarked, {makeTimedClip("bg", 0, 4)}, {}, makeTimedClip("cam", 0, 4), std::nullopt);
    EXPECT_EQ(namesByTrack(unmarked.timeline.tracks.toVector()),
              (std::vector<std::vector<std::string>>{{"bg"}, {"cam"}}));

    // A timeline without tracks gets a main video track for them.
    Project empty;
    // Emptied explicitly, so the test does not depend on what a new Project starts with.
    empty.timeline.tracks = {};
    replaceTracks(empty, {makeTimedClip("bg", 0, 4)}, {}, makeTimedClip("cam", 0, 4), std::nullopt);
    // Stops here on a wrong count, before the first track is read by index.
    ASSERT_EQ(empty.timeline.tracks.size(), 2u);
    EXPECT_EQ(empty.timeline.tracks[0].kind, TrackKind::video);
    EXPECT_TRUE(empty.timeline.tracks[0].isMain);
    EXPECT_EQ(namesByTrack(empty.timeline.tracks.toVector()),
              (std::vector<std::vector<std::string>>{{"bg"}, {"cam"}}));
}

}  // namespace
}  // namespace pelmora::testing
