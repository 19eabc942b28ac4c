// Clip and page changes the agent's tools and the window ask of the editor by name: each one
// undo entry under its name, touching only what it names.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBeats.h"
#include "editor/ProjectEditorCamera.h"
#include "editor/ProjectEditorCaptions.h"
#include "editor/ProjectEditorClipLooks.h"
#include "editor/ProjectEditorClipSound.h"
#include "editor/ProjectEditorGuides.h"
#include "editor/ProjectEditorLayerDrags.h"
#include "editor/ProjectEditorPageLooks.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::expectOneEntry;
using testing::makeCaptionClip;
using testing::makeMontageProject;
using testing::makeVideoClip;

// A montage whose main track holds a video clip (0–4) and a caption clip (4–6).
Project videoAndCaption() {
    Project project = makeMontageProject();
    // The order is relied on below: index 0 is the video and index 1 the caption. The two leave no
    // gap, and the main track ends at 6 s.
    project.timeline.tracks.mutableAt(0).clips = {makeVideoClip(0, 4), makeCaptionClip(4, 2)};
    return project;
}

std::set<Uuid> allClipIDs(const ProjectEditor& editor) {
    std::set<Uuid> ids;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips) ids.insert(clip.id);
    return ids;
}

TEST(NamedClipEdits, AMotionChangeReplacesOnlyWhatItGivesAndANoneLoopRemovesTheLoop) {
    Clip clip = testing::makeClip(0, 3);
    clip.motionIn = MotionPreset::pop;
    clip.motionLoop = LoopMotion::pulse;
    clip.motionOutDuration = 0.7;

    // A change with no field set must leave the clip exactly as it is.
    applyClipMotion(clip, ClipMotionChange{});
    EXPECT_EQ(clip.motionIn, MotionPreset::pop);
    EXPECT_EQ(clip.motionLoop, LoopMotion::pulse);

    // The fields are, in order, motion in, motion out, loop, in duration and out duration. An
    // absent field keeps the clip's value, so pop and 0.7 stay, while a loop of none is a given
    // value that clears the clip's loop.
    applyClipMotion(clip, {std::nullopt, MotionPreset::fade, LoopMotion::none, 0.4, std::nullopt});
    EXPECT_EQ(clip.motionIn, MotionPreset::pop);
    EXPECT_EQ(clip.motionOut, MotionPreset::fade);
    EXPECT_FALSE(clip.motionLoop);
    EXPECT_EQ(clip.motionInDuration, 0.4);
    EXPECT_EQ(clip.motionOutDuration, 0.7);
}

TEST_F(EditorTest, TargetedClipChangesAreOneEntryAndLeaveOtherClipsAlone) {
    ProjectEditor& editor = open(videoAndCaption());
    const Uuid video = clipID(editor, 0), caption = clipID(editor, 1);
    // Returns a copy, so a clip kept from before an edit can be compared with the same clip after
    // it.
    const auto clipOf = [&](const Uuid& id) { return *editor.getProject().timeline.findClip(id); };

    Project before = editor.getProject();
    setClipMotion(editor, {caption}, {MotionPreset::pop, {}, {}, {}, {}}, "Agent animation");
    EXPECT_EQ(clipOf(caption).motionIn, MotionPreset::pop);
    EXPECT_EQ(clipOf(video), before.timeline.findClip(video));
    // This helper expects the history to hold exactly one entry, so it fits only the first edit
    // after opening. Later edits in the same test check just the last name.
    expectOneEntry(editor, before, "Agent animation");

    setBehindSubject(editor, {video}, true, "Agent");
    EXPECT_EQ(clipOf(video).behindSubject, true);
    setBehindSubject(editor, {video}, false, "Agent");
    EXPECT_FALSE(clipOf(video).behindSubject);  // absent, not false

    // Only captions have an active colour: the video clip among the targets is left as it was.
    const RGBA green{0, 1, 0, 1};
    const Clip videoBefore = clipOf(video);
    setCaptionActiveColor(editor, allClipIDs(editor), green, "Agent");
    EXPECT_EQ(clipOf(caption).layer.content.get<LayerContent::Caption>()->activeColor, green);
    EXPECT_EQ(clipOf(video), videoBefore);
    EXPECT_EQ(editor.getHistory().applied.back(), "Agent");
}

TEST_F(EditorTest, ClipSoundSettingsApplyInOrderWithinTheirBounds) {
    struct Case {
        ClipSound sound;
        double volume;
        std::optional<Duck> duck;
        bool cleaned;
    };
    // The fields are, in order, voice cleaning, ducking, duck depth and volume. The clip starts at
    // volume 0.5, so a result of 0.5 means the volume was left alone. A depth of -40 is held to 24
    // and lowers the sound, giving -24.
    const Case cases[] = {
        {{true, {}, {}, {}}, 1, std::nullopt, true},     // cleaning sets the volume to 1
        {{true, {}, {}, 2.5}, 2.5, std::nullopt, true},  // an explicit volume wins
        {{{}, {}, {}, 9}, 4, std::nullopt, false},       // at most 4
        {{{}, true, {}, {}}, 0.5, Duck{-12}, false},     // the default depth
        {{{}, {}, -40, {}}, 0.5, Duck{-24}, false},      // a depth alone lowers, within 3…24
        {{{}, false, 6, {}}, 0.5, std::nullopt, false},  // off wins over a depth
    };
    for (const Case& c : cases) {
        ProjectEditor& editor = open(videoAndCaption());
        const Uuid video = clipID(editor, 0);
        editor.commitEdit("Setup", video, [](Clip& clip) { clip.volume = 0.5; });
        // Taken after the setup edit, which has an entry of its own. The single undo below must
        // lead back to this state, which shows that all the sound settings went into one entry.
        const Project before = editor.getProject();
        setClipSound(editor, video, c.sound);
        const Clip after = *editor.getProject().timeline.findClip(video);
        EXPECT_DOUBLE_EQ(after.volume, c.volume);
        EXPECT_EQ(after.duck, c.duck);
        EXPECT_EQ(after.voice.has_value(), c.cleaned);
        EXPECT_EQ(editor.getHistory().applied.back(), "Sound");
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }
}

TEST_F(EditorTest, ACameraClipTakesTheLastFreeCameraTrackElseANewOne) {
    ProjectEditor& editor = open(makeMontageProject());
    // Lists the number of clips on each camera track in timeline order, so the result shows both
    // how many tracks there are and where a new clip went.
    const auto cameraTracks = [&] {
        std::vector<std::size_t> counts;
        for (const Track& track : editor.getProject().timeline.tracks)
            if (track.kind == TrackKind::camera) counts.push_back(track.clips.size());
        return counts;
    };
    Project before = editor.getProject();
    // There is no camera track yet, so one is made, and a single undo takes back the track
    // together with its clip.
    addCameraClip(editor, testing::makeClip(0, 2));
    EXPECT_EQ(cameraTracks(), (std::vector<std::size_t>{1}));
    expectOneEntry(editor, before, "Camera");

    // The first clip ends at 2 and this one starts at 2: clips that only touch do not overlap. The
    // next one, 1 to 3, overlaps both and finds no room on that track.
    addCameraClip(editor, testing::makeClip(2, 1));  // after the first: the same track
    EXPECT_EQ(cameraTracks(), (std::vector<std::size_t>{2}));
    addCameraClip(editor, testing::makeClip(1, 2));  // over both: a track of its own
    EXPECT_EQ(cameraTracks(), (std::vector<std::size_t>{2, 1}));
}

TEST_F(EditorTest, ABeatSequenceReplacesOrFollowsTheMainTrackPacked) {
    ProjectEditor& editor = open(videoAndCaption());
    const Project before = editor.getProject();
    // The given starts, 7 and 9, are not kept. The first clip goes to the end of the track at 6,
    // and the second follows its 1 s length at 7.
    placeBeatSequence(editor, {testing::makeClip(7, 1), testing::makeClip(9, 2)}, true);
    const Track& appended = editor.getProject().timeline.tracks[0];
    EXPECT_EQ(testing::startsOf(appended), (std::vector<double>{0, 4, 6, 7}));
    expectOneEntry(editor, before, "Beat sequence");

    // With false the whole main track gives way, including the clips just appended, and packing
    // begins at 0.
    placeBeatSequence(editor, {testing::makeClip(7, 1), testing::makeClip(9, 2)}, false);
    EXPECT_EQ(testing::startsOf(editor.getProject().timeline.tracks[0]),
              (std::vector<double>{0, 1}));

    // A timeline without tracks gets its main track first.
    editor.editProject("Empty", [](Project& p) { p.timeline.tracks = {}; });
    placeBeatSequence(editor, {testing::makeClip(3, 1)}, true);
    const Timeline& made = editor.getProject().timeline;
    ASSERT_EQ(made.tracks.size(), 1u);
    EXPECT_TRUE(made.tracks[0].isMain);
    EXPECT_EQ(testing::startsOf(made.tracks[0]), (std::vector<double>{0}));
}

TEST_F(EditorTest, PageChangesAreEntriesOfTheCurrentPage) {
    ProjectEditor& editor = open(makeRichProject());
    Project before = editor.getProject();
    setPageBackground(editor, Fill::color(RGBA{0, 0, 1, 1}));
    EXPECT_EQ(editor.getCurrentDesign().background, Fill::color(RGBA{0, 0, 1, 1}));
    expectOneEntry(editor, before, "Background");

    addPageGuide(editor, PageGuide::Axis::vertical, 40.6);
    // The next line reads through the optional, so the test has to stop here if there is no guide
    // list.
    ASSERT_TRUE(editor.getCurrentDesign().guides);
    const PageGuide guide = editor.getCurrentDesign().guides->front();
    // The position is rounded to a whole number, so 40.6 becomes 41.
    EXPECT_EQ(guide.position, 41);
    EXPECT_EQ(editor.getHistory().applied.back(), "New guide");
    deletePageGuide(editor, guide.id);
    // Deleting the last guide removes the list itself instead of leaving an empty one.
    EXPECT_FALSE(editor.getCurrentDesign().guides);
    EXPECT_EQ(editor.getHistory().applied.back(), "Delete guide");
}

TEST_F(EditorTest, LayerDragStepsJoinTheOpenGesture) {
    ProjectEditor& editor = open(makeRichProject());
    const Project before = editor.getProject();
    // These copies hold the layers as they were before the drag, and the live steps below are
    // measured from them.
    const Layer title = editor.getCurrentDesign().layers[0];
    const Layer photo = editor.getCurrentDesign().layers[1];

    editor.beginGesture("Move");
    // Each step passes the original frame with the total offset so far, not the distance since the
    // last step. After 5 and then 12 the title is 12 away from its start, not 17.
    for (double step : {5.0, 12.0}) moveLayersLive(editor, {{title.id, title.frame}}, step, -step);
    Layer wider = photo;
    wider.frame.size.width = 300;
    replaceLayersLive(editor, {wider});
    editor.endGesture();

    const Design& page = editor.getCurrentDesign();
    EXPECT_EQ(page.layers[0].frame.origin,
              (Point{title.frame.minX() + 12, title.frame.minY() - 12}));
    EXPECT_EQ(page.layers[1].frame.size.width, 300);
    // Both move steps and the replaced layer fall inside the one gesture, so a single undo has to
    // restore both layers.
    expectOneEntry(editor, before, "Move");
}

}  // namespace
}  // namespace pelmora
