/*
 * Runs timeline edits on a real editor and checks the project they leave, along with the
 * selection, the playhead and the undo history. Most tests open the project of makeTimeline, copy
 * it before the edit and hand that copy to expectOneEntry, which ties the change to one named
 * entry. Live edits collect in a gesture, which has to be closed by endGesture or by the test
 * clock before its entry can be checked. Many cases depend on whether an edit packs the main
 * track, that is, moves its clips together without gaps or overlaps.
 */
#include <gtest/gtest.h>

#include <functional>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::expectOneEntry;
using testing::idsOf;
using testing::makeCaptionClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;
using testing::makeVideoClip;
using testing::startsOf;

// A main track of three clips of 2, 3 and 4 s and an overlay track of one clip at 1...3.
Project makeTimeline() {
    Project project = makeMontageProject();
    Track& main = project.timeline.tracks.mutableAt(0);
    // The clips already touch, at 0, 2 and 5 with the end at 9, so packing alone changes nothing
    // and any shift in a test comes from its edit.
    main.clips = {makeVideoClip(0, 2, "A"), makeVideoClip(2, 3, "B"), makeVideoClip(5, 4, "C")};
    // The overlay becomes track 1 and crosses the cut at 2 s, so a playhead between 2 and 3 lies
    // inside a clip on both tracks.
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {makeVideoClip(1, 2, "O")}));
    return project;
}

const Track& mainTrack(const ProjectEditor& editor) {
    // Reads the current project each time, so call it again after an edit. The main track is the
    // first in the list.
    return editor.getProject().timeline.tracks[0];
}

TEST_F(EditorTest, UpdatingOneClipPacksTheMainTrackUpdatingSeveralDoesNot) {
    ProjectEditor& editor = open(makeTimeline());
    const Project before = editor.getProject();
    const Uuid a = mainTrack(editor).clips[0].id;

    // An id that no clip has leaves the history empty, not just the project unchanged.
    editor.updateClip(Uuid::random(), "Duration", [](Clip& c) { c.duration = 9; });
    EXPECT_FALSE(editor.canUndo());

    // A grows from 2 to 3 s, so packing moves B to 3 and C to 3 + 3 = 6.
    editor.updateClip(a, "Duration", [](Clip& c) { c.duration = 3; });
    EXPECT_EQ(startsOf(mainTrack(editor)), (std::vector<double>{0, 3, 6}));
    expectOneEntry(editor, before, "Duration");

    ProjectEditor& again = open(makeTimeline());
    const Project start = again.getProject();
    // The set holds one clip, yet this call still does not pack: what matters is the method used,
    // not the number of clips. A now lasts until 3 while B starts at 2.
    again.updateClips({mainTrack(again).clips[0].id}, "Duration", false,
                      [](Clip& c) { c.duration = 3; });
    EXPECT_EQ(startsOf(mainTrack(again)), (std::vector<double>{0, 2, 5}));  // overlaps stay
    EXPECT_EQ(mainTrack(again).clips[0].duration, 3);
    expectOneEntry(again, start, "Duration");

    // An empty set of targets adds no entry, so the count stays at the one from the edit above.
    again.updateClips({}, "Nothing", false, [](Clip& c) { c.duration = 1; });
    EXPECT_EQ(again.getHistory().applied.size(), 1u);
}

TEST_F(EditorTest, AChangeThatAltersNothingStillMakesAnEntry) {
    ProjectEditor& editor = open(makeTimeline());
    // The change does nothing, but the entry is made anyway: the editor does not compare the
    // project before and after.
    editor.updateClip(mainTrack(editor).clips[1].id, "Volume", [](Clip&) {});
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Volume"});
}

TEST_F(EditorTest, TextClipsFollowTheirTextAfterAChange) {
    Project project = makeTimeline();
    Clip title = makeTitleClip(0, 2, "Hello");
    // A height of 10 does not fit the text, so a refit shows. The width of 500 is the one the text
    // is wrapped to when it is measured below.
    title.layer.frame = {{100, 100}, {500, 10}};
    project.timeline.tracks.push_back(makeTrack(TrackKind::text, {title}));
    ProjectEditor& editor = open(project);

    editor.updateClip(title.id, "Text", [](Clip& c) {
        c.layer.content.getMutable<LayerContent::Text>()->text = "Hello\nagain";
    });
    const Clip& changed = editor.getProject().timeline.tracks[2].clips[0];
    const double height =
        measureHeight(*changed.layer.content.get<LayerContent::Text>(), 500).height;
    // Only the height follows the text; the corner and the width stay as they were.
    EXPECT_EQ(changed.layer.frame, (Rect{{100, 100}, {500, height}}));

    // Several clips at once: no refit.
    editor.updateClips({title.id}, "Size", false, [](Clip& c) { c.layer.frame.size.height = 7; });
    EXPECT_EQ(editor.getProject().timeline.tracks[2].clips[0].layer.frame.height(), 7);

    // The selected clips: each refitted, the main track packed once.
    editor.setSelectedClips({title.id, mainTrack(editor).clips[0].id});
    // The title's height goes from 7 back to the measured one, and A's extra second moves B and C
    // to 3 and 6. Both effects belong to the one entry "Longer".
    editor.editSelectedClips("Longer", [](Clip& c) { c.duration += 1; });
    EXPECT_EQ(editor.getProject().timeline.tracks[2].clips[0].layer.frame.height(), height);
    EXPECT_EQ(startsOf(mainTrack(editor)), (std::vector<double>{0, 3, 6}));
    EXPECT_EQ(editor.getUndoName(), "Longer");
}

TEST_F(EditorTest, LiveUpdatesJoinOneGesture) {
    ProjectEditor& editor = open(makeTimeline());
    const Project before = editor.getProject();
    const Uuid b = mainTrack(editor).clips[1].id;
    editor.updateClips({b}, "Volume", true, [](Clip& c) { c.volume = 0.5; });
    // Joins the gesture that the first live call opened. After 0.7 s on the test clock it closes
    // with one entry that holds the last volume, 0.25.
    editor.updateClips({b}, "Volume", true, [](Clip& c) { c.volume = 0.25; });
    EXPECT_TRUE(editor.isGestureOpen());
    clock.advanceSeconds(0.7);
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(mainTrack(editor).clips[1].volume, 0.25);
    expectOneEntry(editor, before, "Volume");

    ProjectEditor& other = open(makeTimeline());
    const Project start = other.getProject();
    const Uuid a = mainTrack(other).clips[0].id;
    other.updateClipLive(a, [](Clip& c) { c.duration = 1; });
    other.updateClipLive(a, [](Clip& c) { c.duration = 1.5; });
    // Checked while the gesture is still open: this live update packs at every step, so a length
    // of 1.5 for A puts B at 1.5 and C at 4.5.
    EXPECT_EQ(startsOf(mainTrack(other)), (std::vector<double>{0, 1.5, 4.5}));
    other.endGesture();
    // No gesture was begun by name, so the entry gets the general name "Edit".
    expectOneEntry(other, start, "Edit");
}

TEST_F(EditorTest, APlayheadLeftPastTheEndOfAShortenedTimelineGoesToTheNewEnd) {
    // The timeline of makeTimeline ends at 9 s (clip C, 5...9); at 30 frames per second the
    // last frame of an end at t starts at t - 1/30, where a clip still shows.
    const double frame = 1.0 / 30;
    struct Row {
        const char* name;
        bool playerLoaded;
        double playhead;
        std::function<void(ProjectEditor&)> edit;
        double expected;
    };
    // Rows look their clips up by name when the edit runs, because each row opens a project of its
    // own and the ids are not known when the table is written. A missing name reports a failure
    // and returns an id that matches no clip.
    const auto clipNamed = [](const ProjectEditor& e, const char* name) {
        for (const Clip& clip : e.getProject().timeline.tracks[0].clips)
            if (clip.layer.name == name) return clip.id;
        ADD_FAILURE() << "no clip " << name;
        return Uuid::random();
    };
    // The expected ends follow from packing. C cut to 2 s ends at 5 + 2 = 7, A cut to 1 s gives 1
    // + 3 + 4 = 8, and without C the timeline ends at 5. The playhead goes one frame before that
    // end, and only when an edit has shortened the timeline past it.
    const Row rows[] = {
        {"the last clip's end dragged in (live, as the timeline does)", false, 8.5,
         [&](ProjectEditor& e) {
             e.beginGesture("Trim");
             e.updateClipLive(clipNamed(e, "C"), [](Clip& c) { c.duration = 3; });
             e.updateClipLive(clipNamed(e, "C"), [](Clip& c) { c.duration = 2; });
             e.endGesture();
         },
         7 - frame},
        {"the same with the player loaded", true, 8.5,
         [&](ProjectEditor& e) {
             e.updateClipLive(clipNamed(e, "C"), [](Clip& c) { c.duration = 2; });
             e.endGesture();
         },
         7 - frame},
        {"a trim of the first clip pulls the rest in", false, 8.9,
         [&](ProjectEditor& e) { e.updateClip(clipNamed(e, "A"), "Duration", [](Clip& c) { c.duration = 1; }); },
         8 - frame},
        {"the last clip deleted", true, 8,
         [&](ProjectEditor& e) {
             e.setSelectedClips({clipNamed(e, "C")});
             e.deleteSelectedClips();
         },
         5 - frame},
        {"a playhead before the new end stays", false, 3,
         [&](ProjectEditor& e) { e.updateClip(clipNamed(e, "C"), "Duration", [](Clip& c) { c.duration = 2; }); },
         3},
        {"a change that shortens nothing leaves a playhead set past the end", false, 20,
         [&](ProjectEditor& e) { e.renameProject("Longer"); },
         20},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeTimeline());
        // Asking for the player is enough to have it loaded, so the same rule is tested with and
        // without one.
        if (row.playerLoaded) editor.getPlayer();
        editor.setPlayhead(row.playhead);
        row.edit(editor);
        EXPECT_NEAR(editor.getPlayhead(), row.expected, 1e-9) << row.name;
    }

    // Undo shortens the timeline too: a clip added past the end taken back.
    ProjectEditor& editor = open(makeTimeline());
    editor.setPlayhead(9);
    // C now runs from 5 to 11, which makes 10.5 a place inside the timeline until the undo.
    editor.updateClip(clipNamed(editor, "C"), "Duration", [](Clip& c) { c.duration = 6; });
    editor.setPlayhead(10.5);
    editor.undo();
    // The undo brings the end back to 9 and the playhead to one frame before it, not to the 9
    // where it stood when the clip was lengthened.
    EXPECT_NEAR(editor.getPlayhead(), 9 - frame, 1e-9);
}

TEST_F(EditorTest, DraggingAClipMovesItToAnotherTrackOnlyForAValidIndex) {
    struct Row {
        int track;
        double start;
        std::size_t endsOnTrack;
        double expectedStart;
    };
    // With two tracks the valid indices are 0 and 1. For -1, 2 and 9 the clip stays on its track
    // and only its start changes; a start of -4 is held at 0.
    const Row rows[] = {{0, 7, 0, 7}, {-1, 1, 0, 1}, {2, 1, 0, 1},
                        {9, 1, 0, 1}, {1, -4, 1, 0}, {1, 0.5, 1, 0.5}};
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeTimeline());
        const Project before = editor.getProject();
        const Uuid b = mainTrack(editor).clips[1].id;
        editor.moveClipLive(b, row.track, row.start);
        const auto& tracks = editor.getProject().timeline.tracks;
        const std::optional<ClipLocation> at = editor.getProject().timeline.locateClip(b);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->trackIndex, row.endsOnTrack) << row.track;
        // It stays in its place in its own list; on another track it goes last.
        EXPECT_EQ(at->clipIndex, row.endsOnTrack == 0 ? 1u : tracks[1].clips.size() - 1);
        // The start is the one asked for, even where it overlaps a neighbour: B at 1 lies over A,
        // which lasts until 2. A live move does not pack the main track.
        EXPECT_EQ(tracks[at->trackIndex].clips[at->clipIndex].start, row.expectedStart);
        EXPECT_TRUE(editor.isGestureOpen());
        editor.endGesture();
        expectOneEntry(editor, before, "Edit");
    }

    ProjectEditor& editor = open(makeTimeline());
    editor.moveClipLive(Uuid::random(), 1, 3);
    // An unknown clip does not open a gesture, so no empty entry can follow from it.
    EXPECT_FALSE(editor.isGestureOpen());
}

TEST_F(EditorTest, DeletingKeepsTheMainTrackAndDropsEmptyOthers) {
    Project project = makeTimeline();
    // This track is empty before the deletion and goes with it, together with the overlay track
    // that the deletion empties.
    project.timeline.tracks.push_back(makeTrack(TrackKind::text));  // empty before
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();
    const Track& main = mainTrack(editor);
    const Uuid overlay = editor.getProject().timeline.tracks[1].clips[0].id;
    // One selection across two tracks, so closing the gap and removing a track both happen within
    // a single entry.
    editor.setSelectedClips({main.clips[1].id, overlay});
    editor.deleteSelectedClips();

    const auto& tracks = editor.getProject().timeline.tracks;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(startsOf(tracks[0]), (std::vector<double>{0, 2}));  // the gap closed
    EXPECT_TRUE(editor.getSelectedClips().empty());
    expectOneEntry(editor, before, "Delete clip");

    // Every clip of the main track: the empty main track stays.
    editor.setSelectedClips({tracks[0].clips[0].id, tracks[0].clips[1].id});
    editor.deleteSelectedClips();
    ASSERT_EQ(editor.getProject().timeline.tracks.size(), 1u);
    EXPECT_TRUE(editor.getProject().timeline.tracks[0].clips.empty());
    // The main track survives because it is the main one, not because it has clips; it keeps that
    // mark when empty.
    EXPECT_TRUE(editor.getProject().timeline.tracks[0].isMain);

    // Nothing selected: nothing happens.
    const std::size_t entries = editor.getHistory().applied.size();
    editor.deleteSelectedClips();
    EXPECT_EQ(editor.getHistory().applied.size(), entries);
}

TEST_F(EditorTest, DuplicatesFollowTheirClipsAndPushTheMainTrackBack) {
    ProjectEditor& editor = open(makeTimeline());
    const Project before = editor.getProject();
    // Copies, not references: the edit changes the track's list, and the originals are needed for
    // comparison afterwards.
    const Clip b = mainTrack(editor).clips[1];
    const Clip overlay = editor.getProject().timeline.tracks[1].clips[0];
    editor.setSelectedClips({b.id, overlay.id});
    editor.duplicateSelectedClips();

    const Track& main = mainTrack(editor);
    ASSERT_EQ(main.clips.size(), 4u);
    // The copy of B starts where B ends, at 5, and pushes C back by B's 3 s, from 5 to 8.
    EXPECT_EQ(startsOf(main), (std::vector<double>{0, 2, 5, 8}));
    const Clip& copy = main.clips[2];
    EXPECT_NE(copy.id, b.id);
    EXPECT_NE(copy.layer.id, b.layer.id);
    // Sets the fields that may differ, both ids and the start, back to B's and compares the rest
    // as a whole, so a field lost in copying would show up.
    Clip same = copy;
    same.id = b.id;
    same.layer.id = b.layer.id;
    same.start = b.start;
    EXPECT_EQ(same, b);

    const Track& other = editor.getProject().timeline.tracks[1];
    ASSERT_EQ(other.clips.size(), 2u);
    EXPECT_EQ(other.clips[1].start, 3);  // the end of the clip it copies
    // The selection moves from the originals to their copies on both tracks.
    EXPECT_EQ(editor.getSelectedClips(), (std::set<Uuid>{copy.id, other.clips[1].id}));
    expectOneEntry(editor, before, "Duplicate clip");

    // Nothing selected: still one entry, and nothing selected afterwards.
    ProjectEditor& empty = open(makeTimeline());
    const Project start = empty.getProject();
    // Unlike deleting, duplicating with nothing selected still makes an entry.
    empty.duplicateSelectedClips();
    EXPECT_TRUE(empty.getSelectedClips().empty());
    expectOneEntry(empty, start, "Duplicate clip");
}

TEST_F(EditorTest, SplittingCutsOnlyAwayFromTheEnds) {
    struct Row {
        double playhead;
        bool splits;
    };
    // The clip B runs from 2 to 5.
    const Row rows[] = {{2.05, false}, {2.0501, true}, {3.5, true}, {4.95, false}, {4.9499, true}};
    // A cut needs more than 0.05 s on either side: 2.05 and 4.95 lie exactly on the limits of B
    // and do not cut, while 2.0501 and 4.9499 do.
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeTimeline());
        const Clip b = mainTrack(editor).clips[1];
        editor.setSelectedClips({b.id});
        editor.setPlayhead(row.playhead);
        editor.splitClipsAtPlayhead();
        const Track& main = mainTrack(editor);
        EXPECT_EQ(main.clips.size(), row.splits ? 4u : 3u) << row.playhead;
        // The entry is made even when the playhead is too close to an end and nothing is cut.
        EXPECT_EQ(editor.getUndoName(), "Split");
        if (!row.splits) {
            EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{b.id});
            continue;
        }
        // The durations are differences and may carry a rounding error, whereas the start of the
        // right piece is the playhead and is compared exactly.
        EXPECT_NEAR(main.clips[1].duration, row.playhead - 2, 1e-12);
        EXPECT_EQ(main.clips[2].start, row.playhead);
        EXPECT_NEAR(main.clips[2].duration, 5 - row.playhead, 1e-12);
        EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{main.clips[2].id});
    }
}

// The right piece starts at the playhead itself and lasts to the old end, for cut points where
// start + (t - start) is not t.
TEST_F(EditorTest, TheRightPieceStartsExactlyAtThePlayhead) {
    struct Row {
        double start;
        double playhead;
    };
    const Row rows[] = {{0.48, 5.46}, {0.27, 5.46}, {0.24, 3.14}, {0.26, 3.14}};
    for (const Row& row : rows) {
        Project project = makeMontageProject();
        project.timeline.tracks.push_back(
            makeTrack(TrackKind::overlay, {makeVideoClip(row.start, 20 - row.start)}));
        ProjectEditor& editor = open(std::move(project));
        editor.setPlayhead(row.playhead);
        // Nothing is selected, so the cut applies to the clip under the playhead.
        editor.splitClipsAtPlayhead();
        const Track& overlay = editor.getProject().timeline.tracks[1];
        ASSERT_EQ(overlay.clips.size(), 2u) << row.playhead;
        // Exact comparison on purpose: a tolerance would hide the last-bit differences that these
        // cut points are chosen for.
        EXPECT_EQ(overlay.clips[0].duration, row.playhead - row.start);
        EXPECT_EQ(overlay.clips[1].start, row.playhead) << row.start;
        EXPECT_EQ(overlay.clips[1].duration, 20 - row.playhead) << row.start;
    }
}

TEST_F(EditorTest, SplitPiecesShareTheSourceFadesAndRamp) {
    // Points are placed by fraction of the clip, from 0 to 1, so cutting the clip means working
    // out new fractions for each piece.
    SpeedRamp ramp{{{0, 1}, {0.5, 3}, {1, 1}}, "bullet"};
    struct Row {
        const char* label;
        double speed;
        std::optional<SpeedRamp> ramp;
        double expectedTrimIn;
    };
    // The right piece begins in the source after what the left one plays: trimIn 1 plus 3 s at
    // speed 2 gives 7. A stored speed of 0 counts as 0.1 and gives 1.3. With a ramp, the 10 s of
    // the clip times the ramp's integral up to 0.3 is used instead of the stored speed of 2.
    const Row rows[] = {
        {"speed 2", 2, std::nullopt, 1 + 3 * 2.0},
        {"stored speed 0", 0, std::nullopt, 1 + 3 * 0.1},
        {"ramp", 2, ramp, 1 + 10 * ramp.integrateSpeed(0.3)},
    };
    for (const Row& row : rows) {
        Project project = makeMontageProject();
        Clip clip = makeVideoClip(4, 10);
        clip.trimIn = 1;
        clip.speed = row.speed;
        clip.speedRamp = row.ramp;
        clip.fadeIn = 0.5;
        clip.fadeOut = 0.7;
        clip.transition = Transition{TransitionKind::fade, 0.4};
        project.timeline.tracks.mutableAt(0).clips.push_back(clip);
        ProjectEditor& editor = open(project);
        const Project before = editor.getProject();
        editor.setPlayhead(7);  // 3 s into the clip
        editor.splitClipsAtPlayhead();

        const Track& main = mainTrack(editor);
        ASSERT_EQ(main.clips.size(), 2u) << row.label;
        const Clip& left = main.clips[0];
        const Clip& right = main.clips[1];
        // The left piece is the old clip cut short and keeps its ids, so references to them still
        // find it; the right piece is new in both clip and layer.
        EXPECT_EQ(left.id, clip.id);
        EXPECT_EQ(left.layer.id, clip.layer.id);
        EXPECT_NE(right.id, clip.id);
        EXPECT_NE(right.layer.id, clip.layer.id);
        EXPECT_EQ(left.trimIn, 1);
        EXPECT_NEAR(right.trimIn, row.expectedTrimIn, 1e-12) << row.label;
        EXPECT_EQ(left.fadeIn, 0.5);
        // No fade is left at the cut: the fade-in stays with the left piece and the fade-out goes
        // to the right one. The transition stays with the left piece alone.
        EXPECT_EQ(left.fadeOut, 0);
        EXPECT_EQ(left.transition, clip.transition);
        EXPECT_EQ(right.fadeIn, 0);
        EXPECT_EQ(right.fadeOut, 0.7);
        EXPECT_EQ(right.transition, std::nullopt);
        if (row.ramp) {
            // Cut at 0.3 of the clip; each part renormalised, without the preset's name.
            ASSERT_TRUE(left.speedRamp && right.speedRamp);
            // The first point stays at 0 and the cut becomes the last point at 1, with the speed
            // the ramp has there, so both pieces meet at the same speed.
            EXPECT_EQ(left.speedRamp->points.size(), 2u);
            EXPECT_EQ(left.speedRamp->points[0], (SpeedRamp::Point{0, 1}));
            EXPECT_EQ(left.speedRamp->points[1], (SpeedRamp::Point{1, ramp.evaluateSpeed(0.3)}));
            EXPECT_EQ(left.speedRamp->name, std::nullopt);
            ASSERT_EQ(right.speedRamp->points.size(), 3u);
            // The peak at 0.5 lies 0.2 after the cut, and the right piece covers 0.7 of the old
            // clip, so it now sits at 0.2 / 0.7, about 0.286.
            EXPECT_NEAR(right.speedRamp->points[1].at, 0.2 / 0.7, 1e-12);
            EXPECT_EQ(right.speedRamp->points[1].speed, 3);
            EXPECT_EQ(right.speedRamp->points[2], (SpeedRamp::Point{1, 1}));
            EXPECT_EQ(right.speedRamp->name, std::nullopt);
        }
        expectOneEntry(editor, before, "Split");
    }
}

TEST_F(EditorTest, SplittingShiftsKeyframesAndCaptionWords) {
    Project project = makeMontageProject();
    // Word times count from the start of the clip, not of the timeline. The cut at 3 falls 2 s
    // into this caption, inside "two" and exactly at the start of "three".
    Clip caption = makeCaptionClip(1, 4,
                                   {{"one", 0.2, 1.0, std::nullopt},
                                    {"two", 1.9, 2.3, true},
                                    {"three", 2.0, 2.4, std::nullopt},
                                    {"four", 3.0, 3.5, std::nullopt}});
    caption.keyframes = std::vector<ClipKeyframe>{
        {Uuid::random(), 0.5, {10, 10}, 1, 0, 1, std::nullopt},
        {Uuid::random(), 3.0, {20, 20}, 2, 0, 1, std::nullopt},
    };
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {caption}));
    ProjectEditor& editor = open(project);
    editor.setPlayhead(3);  // 2 s into the caption
    editor.splitClipsAtPlayhead();

    const Track& track = editor.getProject().timeline.tracks[1];
    ASSERT_EQ(track.clips.size(), 2u);
    const auto words = [](const Clip& c) {
        return c.layer.content.get<LayerContent::Caption>()->words;
    };
    // A word belongs to the piece in which it starts. "two" starts at 1.9 and stays left with its
    // end at 2.3, unshortened, although the piece ends at 2.
    EXPECT_EQ(words(track.clips[0]),
              (std::vector<CaptionWord>{{"one", 0.2, 1.0, std::nullopt}, {"two", 1.9, 2.3, true}}));
    const std::vector<CaptionWord> right = words(track.clips[1]);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].text, "three");
    // Words on the right are moved back by the 2 s of the left piece: "three" from 2.0 to 0 and
    // "four" from 3.0 to 1.0.
    EXPECT_NEAR(right[0].start, 0, 1e-12);
    EXPECT_NEAR(right[0].end, 0.4, 1e-12);
    EXPECT_EQ(right[1].text, "four");
    EXPECT_NEAR(right[1].start, 1.0, 1e-12);

    // The left piece keeps every keyframe with its id, even the one at 3.0 that now lies past its
    // end.
    EXPECT_EQ(track.clips[0].keyframes, caption.keyframes);
    ASSERT_TRUE(track.clips[1].keyframes);
    const auto& shifted = *track.clips[1].keyframes;
    ASSERT_EQ(shifted.size(), 2u);
    // The right piece gets both keyframes too, moved back by 2 s. The one from before the cut
    // lands at -1.5 and is kept, so the pair on either side of the cut stays complete. The copies
    // have new ids.
    EXPECT_EQ(shifted[0].time, -1.5);
    EXPECT_EQ(shifted[1].time, 1.0);
    EXPECT_NE(shifted[0].id, (*caption.keyframes)[0].id);
    EXPECT_EQ(shifted[1].center, (Point{20, 20}));
}

TEST_F(EditorTest, SplittingWithoutASelectionCutsEveryClipUnderThePlayhead) {
    ProjectEditor& editor = open(makeTimeline());
    editor.setPlayhead(2.5);  // inside B (2...5) and the overlay (1...3)
    editor.splitClipsAtPlayhead();
    const auto& tracks = editor.getProject().timeline.tracks;
    ASSERT_EQ(tracks[0].clips.size(), 4u);
    ASSERT_EQ(tracks[1].clips.size(), 2u);
    // The right-hand pieces of both cuts end up selected, one on each track.
    EXPECT_EQ(editor.getSelectedClips(),
              (std::set<Uuid>{tracks[0].clips[2].id, tracks[1].clips[1].id}));

    // With a selection only the selected clips are cut.
    ProjectEditor& other = open(makeTimeline());
    other.setSelectedClips({other.getProject().timeline.tracks[1].clips[0].id});
    other.setPlayhead(2.5);
    other.splitClipsAtPlayhead();
    EXPECT_EQ(other.getProject().timeline.tracks[0].clips.size(), 3u);
    EXPECT_EQ(other.getProject().timeline.tracks[1].clips.size(), 2u);
}

TEST_F(EditorTest, DetachingAudioMutesTheVideoAndAddsASoundTrack) {
    Project project = makeTimeline();
    Clip video = makeVideoClip(0, 6, "Beach");
    video.trimIn = 1.5;
    video.speed = 2;
    video.volume = 0.8;
    video.fadeIn = 1;
    video.speedRamp = SpeedRamp{{{0, 1}, {1, 2}}, std::nullopt};
    video.layer.content =
        LayerContent::video(MediaContent{Uuid::random(), {{0.1, 0.1}, {0.5, 0.5}}});
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {video}));
    // An image has no sound to detach, so this clip serves as a target that must be turned down,
    // and later as a selection that must stay untouched.
    Clip picture = makeVideoClip(0, 2);
    picture.layer.content =
        LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, {}, {}});
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {picture}));
    ProjectEditor& editor = open(project);

    editor.detachAudio(picture.id);
    editor.detachAudio(Uuid::random());
    // Neither the picture nor an unknown id leaves anything to undo.
    EXPECT_FALSE(editor.canUndo());

    const Project before = editor.getProject();
    editor.setSelectedClips({picture.id});
    editor.detachAudio(video.id);
    const auto& tracks = editor.getProject().timeline.tracks;
    // Four tracks were there; the sound goes on a new one at the end, so the indices of the others
    // do not change.
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks[2].clips[0].volume, 0);
    const Track& sound = tracks[4];
    EXPECT_EQ(sound.kind, TrackKind::audio);
    EXPECT_FALSE(sound.isMain || sound.isMuted || sound.isHidden || sound.isLocked);
    ASSERT_EQ(sound.clips.size(), 1u);

    // Built from a default clip, so whatever is not set here must be at its default in the result.
    // The video's fade-in and speed ramp are therefore not carried over, and its crop is replaced
    // by the full area.
    Clip expected;
    // The new ids are random, so they are taken from the result to let the whole clip be compared;
    // the checks further down make sure they are not the video's.
    expected.id = sound.clips[0].id;
    expected.layer.id = sound.clips[0].layer.id;
    expected.layer.name = "Audio · Beach";
    expected.layer.content = LayerContent::audio(
        MediaContent{video.layer.content.get<LayerContent::Video>()->assetID, {{0, 0}, {1, 1}}});
    expected.start = 0;
    expected.duration = 6;
    expected.trimIn = 1.5;
    expected.speed = 2;
    // The sound has the volume the video had before it was muted.
    expected.volume = 0.8;
    EXPECT_EQ(sound.clips[0], expected);
    EXPECT_NE(expected.id, video.id);
    EXPECT_NE(expected.layer.id, video.layer.id);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{picture.id});
    expectOneEntry(editor, before, "Detach audio");

    editor.detachAudio(video.id);
    // A second call on the same clip adds another track: the editor does not check whether the
    // sound was detached before.
    EXPECT_EQ(editor.getProject().timeline.tracks.size(), 6u);
}

TEST_F(EditorTest, MarkersAndTrackSwitches) {
    ProjectEditor& editor = open(makeTimeline());
    const Project before = editor.getProject();
    editor.setPlayhead(4.25);
    editor.addMarker();
    const auto& markers = editor.getProject().timeline.markers;
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].time, 4.25);
    EXPECT_EQ(markers[0].label, "");
    expectOneEntry(editor, before, "Marker");

    const Uuid overlay = editor.getProject().timeline.tracks[1].id;
    // The state with the marker but before any switch, which the undos at the end must reach
    // again.
    const Project marked = editor.getProject();
    editor.toggleTrackHidden(overlay);
    EXPECT_TRUE(editor.getProject().timeline.tracks[1].isHidden);
    editor.toggleTrackMuted(overlay);
    EXPECT_TRUE(editor.getProject().timeline.tracks[1].isMuted);
    // Hiding again shows the track, with the mute set in between as a separate switch.
    editor.toggleTrackHidden(overlay);
    EXPECT_FALSE(editor.getProject().timeline.tracks[1].isHidden);

    const Project switched = editor.getProject();
    editor.toggleTrackMuted(Uuid::random());
    // An unknown track changes nothing in the project but still makes a "Track" entry, the fourth
    // in the list below. That is why it takes four undos to get back to the marker.
    EXPECT_EQ(editor.getProject(), switched);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Marker", "Track", "Track", "Track", "Track"}));
    for (int i = 0; i < 4; ++i) editor.undo();
    EXPECT_EQ(editor.getProject(), marked);
}

}  // namespace
}  // namespace pelmora
