// One clip changed by a named operation from plain values, as the agent's tools, the timeline's
// handles and the screenshot scenes ask for it: each is one undo entry under its name that
// changes that clip as said and nothing else of the project.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks/BlockSceneCache.h"
#include "editor/LayerChanges.h"
#include "editor/MontageFixture.h"
#include "editor/MontagePanelEdits.h"
#include "editor/ProjectEditorBlocks.h"
#include "editor/ProjectEditorCamera.h"
#include "editor/ProjectEditorClipAnimation.h"
#include "editor/ProjectEditorClipFraming.h"
#include "editor/ProjectEditorClipKeyframes.h"
#include "editor/ProjectEditorClipLooks.h"
#include "editor/ProjectEditorClipSettings.h"
#include "editor/ProjectEditorClipTexts.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::expectOneEntry;

// A montage of 1080 × 1920: two videos end to end on the main track (0–4, 4–7) and a title
// over them (1–3) on a text track.
Project montage() {
    Project project = testing::makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {testing::makeVideoClip(0, 4),
                                                  testing::makeVideoClip(4, 3, "Hills")};
    // Lies over the first video only, which lets the live trim below show how a clip above the
    // main track follows a trim.
    Clip title = testing::makeTitleClip(1, 2);
    // Fitted already, so that a change of the clip refits nothing it did not change.
    refitTextHeight(title.layer);
    project.timeline.tracks.push_back(testing::makeTrack(TrackKind::text, {title}));
    return project;
}

// `project` with the clip of the same id replaced by `clip`.
Project withClip(Project project, const Clip& clip) {
    // Works on its own copy of the project, so the caller's `before` stays usable for the undo
    // checks.
    const std::optional<ClipLocation> at = project.timeline.locateClip(clip.id);
    // EXPECT, not ASSERT: ASSERT returns without a value and cannot be used in a function that
    // returns one. The `if` then guards the dereference.
    EXPECT_TRUE(at);
    if (at)
        project.timeline.tracks.edit(at->trackIndex,
                                     [&](Track& track) { track.clips.set(at->clipIndex, clip); });
    return project;
}

// New keyframes get ids of their own: the expected clip takes those the editor gave.
void takeKeyframeIDs(Clip& expected, const Clip& actual) {
    // If only one side has keyframes, nothing is copied and the caller's comparison of the whole
    // clip reports the difference.
    if (!expected.keyframes || !actual.keyframes) return;
    // A failure here leaves only this helper, not the test; it keeps the loop from running past
    // the shorter list. Ids are paired by position, so both lists must be in the same order.
    ASSERT_EQ(expected.keyframes->size(), actual.keyframes->size());
    for (std::size_t i = 0; i < expected.keyframes->size(); ++i)
        (*expected.keyframes)[i].id = (*actual.keyframes)[i].id;
}

// Gives each test the montage and the ids of its clips. The usual course is to copy the project as
// `before`, edit, build the expected clip from `before` and pass both to expectOnly().
class ClipSettingsTest : public EditorTest {
protected:
    ProjectEditor& openMontage() { return open(montage()); }
    static Uuid videoID(const ProjectEditor& editor) { return clipID(editor, 0); }
    static Uuid titleID(const ProjectEditor& editor) {
        return editor.getProject().timeline.tracks[1].clips[0].id;
    }
    // Returns a copy, which stays as it was when the editor changes later. The id must be that of
    // a clip in the project, as the result of the search is dereferenced unchecked.
    static Clip clipOf(const ProjectEditor& editor, const Uuid& id) {
        return *editor.getProject().timeline.findClip(id);
    }
    // The edit made the clip `expected`, left the rest of `before` as it was, and is one entry
    // under `name` that undo takes back whole.
    static void expectOnly(ProjectEditor& editor, const Project& before, const Clip& expected,
                           const std::string& name) {
        // Compares the whole project, so a change to any other clip or setting fails too. The
        // entry is still applied afterwards: a test that goes on from the original project has to
        // undo first.
        EXPECT_EQ(editor.getProject(), withClip(before, expected));
        expectOneEntry(editor, before, name);
    }
};

TEST_F(ClipSettingsTest, EachGivenFieldReplacesTheClipsOwn) {
    struct Case {
        const char* what;
        ClipFieldsChange change;
        // Makes the same change by hand on a copy of the clip, so the expected result does not
        // come from the code under test.
        std::function<void(Clip&)> expect;
    };
    const Rect frame{{20, 30}, {400, 300}};
    const FilterPreset look{"vivid", 0.5};
    const Transition whip{TransitionKind::whip, 0.35};
    // A field left out keeps the clip's value. The first row gives none at all and still has to
    // make one entry, with the project unchanged.
    std::vector<Case> cases = {
        {"nothing", {}, [](Clip&) {}},
        {"trim in", {.trimIn = 1.5}, [](Clip& c) { c.trimIn = 1.5; }},
        {"volume", {.volume = 0.25}, [](Clip& c) { c.volume = 0.25; }},
        {"fades", {.fadeIn = 0.3, .fadeOut = 0.6}, [](Clip& c) {
             c.fadeIn = 0.3;
             c.fadeOut = 0.6;
         }},
        {"opacity", {.opacity = 0.4}, [](Clip& c) { c.layer.opacity = 0.4; }},
        {"frame", {.frame = frame}, [&](Clip& c) { c.layer.frame = frame; }},
        {"ken burns", {.kenBurns = true}, [](Clip& c) { c.kenBurns = true; }},
        {"transition", {.transition = whip}, [&](Clip& c) { c.transition = whip; }},
        {"filter", {.filter = look}, [&](Clip& c) { c.layer.filter = look; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh project for each row, so that no change or undo entry carries over to the next.
        ProjectEditor& editor = openMontage();
        const Uuid id = videoID(editor);
        const Project before = editor.getProject();
        setClipFields(editor, id, c.change, "Agent");
        Clip expected = *before.timeline.findClip(id);
        c.expect(expected);
        expectOnly(editor, before, expected, "Agent");
    }
}

TEST_F(ClipSettingsTest, GivenNoneRemovesTheTransitionAndTheFilter) {
    ProjectEditor& editor = openMontage();
    const Uuid id = videoID(editor);
    // Gives the clip a transition and a filter first, so that there is something to remove.
    setClipFields(editor, id, {.transition = Transition{TransitionKind::fade, 0.4},
                               .filter = FilterPreset{"warm", 1}}, "Setup");
    const Project before = editor.getProject();
    ClipFieldsChange none;
    // These fields are optionals within optionals: an empty outer one means "not given", while
    // emplace() fills it with an empty inner one, meaning "given as none". Assigning std::nullopt
    // would only empty the outer one and leave the clip's transition as it is.
    none.transition.emplace();
    none.filter.emplace();
    setClipFields(editor, id, none, "Agent");
    Clip expected = *before.timeline.findClip(id);
    expected.transition.reset();
    expected.layer.filter.reset();
    EXPECT_EQ(clipOf(editor, id), expected);
    // The history is compared directly because the setup is an entry as well; the undo below takes
    // back only the second and has to bring the transition and the filter back.
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Setup", "Agent"}));
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(ClipSettingsTest, TimingOnTheMainTrackIsPackedAndAnUnknownClipMakesNoEntry) {
    ProjectEditor& editor = openMontage();
    const Uuid first = videoID(editor), second = clipID(editor, 1);
    const Project before = editor.getProject();
    // Shortening the first video from 4 to 2.5 moves the second from 4 to 2.5. Two clips change,
    // so expectOnly(), which allows for one, does not fit here.
    setClipFields(editor, first, {.duration = 2.5}, "Block");
    EXPECT_EQ(clipOf(editor, first).duration, 2.5);
    EXPECT_EQ(clipOf(editor, second).start, 2.5);  // the main track stays end to end
    expectOneEntry(editor, before, "Block");

    // Empties the undo stack, so that canUndo() below shows whether the calls with unknown ids
    // made an entry.
    editor.undo();
    setClipFields(editor, Uuid::random(), {.duration = 2.5}, "Block");
    setClipAdjustments(editor, Uuid::random(), {{AdjustmentKey::brightness, 1}}, "Adjust");
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(ClipSettingsTest, LiveFieldsAndAdjustmentsJoinTheOpenGesture) {
    ProjectEditor& editor = openMontage();
    const Uuid id = videoID(editor);
    const Project before = editor.getProject();
    editor.beginGesture("Trim");
    // Each step gives full values, not differences, and the last one wins: 3.0 leaves a duration
    // of 3 and a trim of 1. Trim and duration add up to 4 at each step, so the clip's end in the
    // source stays where it was.
    for (double d : {3.5, 3.0}) setClipFieldsLive(editor, id, {.duration = d, .trimIn = 4 - d});
    editor.endGesture();
    Clip expected = *before.timeline.findClip(id);
    expected.trimIn = 1;
    expected.duration = 3;
    Project packed = withClip(before, expected);
    // The first video now ends at 3, so packing moves the second from 4 to 3.
    packed.timeline.packMainTrack();
    // The title started over the second of the source that the trim now shows first.
    Clip title = before.timeline.tracks[1].clips[0];
    // One second was cut from the front, so the title goes from 1 to 0 and keeps its length of 2.
    title.start = 0;
    packed = withClip(packed, title);
    EXPECT_EQ(editor.getProject(), packed);
    expectOneEntry(editor, before, "Trim");

    // The second gesture needs the untouched project again, since its result is compared with the
    // same `before`.
    editor.undo();
    editor.beginGesture("Brightness");
    // The result is 0.2, the last value given, and not the sum of the two steps.
    for (double b : {0.4, 0.2}) setClipAdjustmentsLive(editor, id, {{AdjustmentKey::brightness, b}});
    editor.endGesture();
    expected = *before.timeline.findClip(id);
    expected.layer.adjustments.brightness = 0.2;
    expectOnly(editor, before, expected, "Brightness");
}

TEST_F(ClipSettingsTest, AdjustmentsChromaKeyAndEchoOfOneClip) {
    struct Case {
        // Also the name expected in the history. setClipEcho() takes no name and makes its entry
        // as "Echo".
        const char* name;
        std::function<void(ProjectEditor&, const Uuid&)> edit;
        std::function<void(Clip&)> expect;
    };
    const ChromaKeyEffect key{RGBA{0, 1, 0, 1}, 0.35, 0.12, 0.6};
    const Echo trail{3, 0.05, 0.5};
    const std::vector<Case> cases = {
        {"Adjustments (agent)",
         [](ProjectEditor& e, const Uuid& id) {
             // Both adjustments go in with one call and have to make a single entry.
             setClipAdjustments(e, id, {{AdjustmentKey::contrast, 0.3}, {AdjustmentKey::vignette, 0.2}},
                                "Adjustments (agent)");
         },
         [](Clip& c) {
             c.layer.adjustments.contrast = 0.3;
             c.layer.adjustments.vignette = 0.2;
         }},
        {"Chroma key (agent)",
         [&](ProjectEditor& e, const Uuid& id) { setClipChromaKey(e, id, key, "Chroma key (agent)"); },
         [&](Clip& c) { c.layer.effects.chromaKey = key; }},
        {"Echo", [&](ProjectEditor& e, const Uuid& id) { setClipEcho(e, id, trail); },
         [&](Clip& c) { c.echo = trail; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectEditor& editor = openMontage();
        const Uuid id = videoID(editor);
        const Project before = editor.getProject();
        c.edit(editor, id);
        Clip expected = *before.timeline.findClip(id);
        c.expect(expected);
        expectOnly(editor, before, expected, c.name);
    }

    // Off again: the chroma key and the echo are absent.
    ProjectEditor& editor = openMontage();
    const Uuid id = videoID(editor);
    // Both are switched on first, so that the absence checked at the end comes from the calls with
    // std::nullopt.
    setClipChromaKey(editor, id, key, "On");
    setClipEcho(editor, id, trail);
    setClipChromaKey(editor, id, std::nullopt, "Off");
    setClipEcho(editor, id, std::nullopt);
    EXPECT_FALSE(clipOf(editor, id).layer.effects.chromaKey);
    EXPECT_FALSE(clipOf(editor, id).echo);
}

TEST_F(ClipSettingsTest, ATitleIsCentredOnTheHeightAndTakesItsEntrance) {
    ProjectEditor& editor = openMontage();
    const Uuid id = titleID(editor);
    const Project before = editor.getProject();
    // The height is that of the title's centre: 0.18 × 1920 = 345.6, from which half the frame's
    // height is taken to get the top edge. The horizontal position stays.
    positionTextClip(editor, id, 0.18 * 1920, MotionPreset::pop);
    Clip expected = *before.timeline.findClip(id);
    expected.layer.frame.origin.y = 0.18 * 1920 - expected.layer.frame.size.height / 2;
    expected.motionIn = MotionPreset::pop;
    expectOnly(editor, before, expected, "Position");

    editor.undo();
    // Without a preset the title keeps the entrance it had; std::nullopt does not remove it.
    positionTextClip(editor, id, 960, std::nullopt);
    EXPECT_EQ(clipOf(editor, id).motionIn, before.timeline.findClip(id)->motionIn);
}

TEST_F(ClipSettingsTest, APlacementInFractionsOfTheCanvas) {
    struct Case {
        const char* what;
        ClipPlacement placement;
        Rect frame;
        // The defaults are the values the video has already, so a row that leaves them out expects
        // no change there.
        double rotation = 0;
        double opacity = 1;
        bool flipX = false;
    };
    // The video's frame is 100 × 50 at (10, 10): its centre (60, 35).
    const Case cases[] = {
        {"nothing", {}, {{10, 10}, {100, 50}}},
        {"width about the centre", {.width = 0.5}, {{60 - 270, 35 - 135}, {540, 270}}},
        {"no width", {.width = 0}, {{10, 10}, {100, 50}}},
        {"centre", {.x = 0.5, .y = 0.25}, {{540 - 50, 480 - 25}, {100, 50}}},
        {"turned, clamped, flipped",
         {.rotation = 30, .opacity = 3, .flipX = true}, {{10, 10}, {100, 50}}, 30, 1, true},
        {"faded", {.opacity = 0.25}, {{10, 10}, {100, 50}}, 0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectEditor& editor = openMontage();
        const Uuid id = videoID(editor);
        const Project before = editor.getProject();
        placeClipInFrame(editor, id, c.placement, "Place");
        // Setting just these four fields also shows that a placement leaves the rest of the clip
        // alone, its timing included.
        Clip expected = *before.timeline.findClip(id);
        expected.layer.frame = c.frame;
        expected.layer.rotation = c.rotation;
        expected.layer.opacity = c.opacity;
        expected.layer.flipX = c.flipX;
        expectOnly(editor, before, expected, "Place");
    }
}

TEST_F(ClipSettingsTest, PreviewDragStepsMoveOrResizeTheClipAtThePlayhead) {
    ProjectEditor& editor = openMontage();
    const Uuid id = titleID(editor);
    const Project before = editor.getProject();
    editor.beginGesture("Move");
    // The points are positions for the frame's origin, not offsets: after both steps it is at (40,
    // 50), not (45, 56). The gesture joins the steps into one entry.
    moveClipAtPlayheadLive(editor, id, {5, 6});
    moveClipAtPlayheadLive(editor, id, {40, 50});
    editor.endGesture();
    EXPECT_EQ(clipOf(editor, id).layer.frame.origin, (Point{40, 50}));
    Clip expected = *before.timeline.findClip(id);
    expected.layer.frame.origin = {40, 50};
    expectOnly(editor, before, expected, "Move");

    editor.undo();
    // Read before the gesture, because the resize is given the new font size outright, not a
    // factor.
    const double size = clipOf(editor, id).layer.content.get<LayerContent::Text>()->style.size;
    editor.beginGesture("Resize");
    resizeClipAtPlayheadLive(editor, id, {{0, 0}, {600, 120}}, size * 2);
    editor.endGesture();
    const Clip resized = clipOf(editor, id);
    // Of the frame only the width is compared; the height asked for, 120, is not checked for a
    // text.
    EXPECT_EQ(resized.layer.frame.width(), 600);
    EXPECT_EQ(resized.layer.content.get<LayerContent::Text>()->style.size, size * 2);
    // The undone "Move" is gone from the applied entries, so "Resize" stands alone.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Resize"});
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // A picture keeps its content; no font size is asked.
    const Uuid video = videoID(editor);
    editor.beginGesture("Resize");
    resizeClipAtPlayheadLive(editor, video, {{0, 0}, {200, 100}}, std::nullopt);
    editor.endGesture();
    expected = *before.timeline.findClip(video);
    expected.layer.frame = {{0, 0}, {200, 100}};
    expectOnly(editor, before, expected, "Resize");
}

TEST_F(ClipSettingsTest, KeyframesImpactsAndTheCameraClipsMoves) {
    ProjectEditor& editor = openMontage();
    const Uuid id = videoID(editor);
    // A sample holds centre, scale, rotation and opacity. `low` is the video's own pose, its
    // centre (60, 35) at scale 1; `high` lies 260 higher at scale 1.35.
    const KeyframeSample low{{60, 35}, 1, 0, 1}, high{{60, -225}, 1.35, 0, 1};
    const Project before = editor.getProject();
    setClipKeyframes(editor, id, {{0, low}, {1.5, high}}, "Keyframes");
    Clip expected = *before.timeline.findClip(id);
    // setKeyframe() takes the sample first and the time second, the reverse of the pairs given to
    // setClipKeyframes().
    expected.setKeyframe(low, 0);
    expected.setKeyframe(high, 1.5);
    // Has to come before the comparison: keyframes made here and in the editor have different ids
    // and would not be equal otherwise.
    takeKeyframeIDs(expected, clipOf(editor, id));
    expectOnly(editor, before, expected, "Keyframes");

    editor.undo();
    const ClipImpacts punches{"punch", std::nullopt, 1.5, {0.5, 2}};
    addClipImpacts(editor, id, punches, "Impact");
    expected = *before.timeline.findClip(id);
    // One impact for each time, in the order given, though the editor makes a single entry for
    // them all. The 30 is the timeline's frame rate, which the ASSERT below confirms.
    for (double t : punches.times) expected.addImpact("punch", std::nullopt, 30, t, 1.5);
    ASSERT_EQ(before.timeline.fps, 30);
    // Without keyframes takeKeyframeIDs() would return at once, and the test could pass with an
    // impact that did nothing.
    ASSERT_TRUE(expected.hasKeyframes());
    takeKeyframeIDs(expected, clipOf(editor, id));
    expectOnly(editor, before, expected, "Impact");

    editor.undo();
    // Gives the clip a loop first, so that LoopMotion::none below has one to take away.
    editor.editClips("Looping", {id}, [](Clip& clip) { clip.motionLoop = LoopMotion::pulse; });
    const Project looping = editor.getProject();
    ClipMotionChange moves;
    moves.in = MotionPreset::zoomIn;
    // Asking for `none` clears the clip's loop instead of storing `none` as a value, hence the
    // reset() in the expected clip.
    moves.loop = LoopMotion::none;
    // The entrance, the removed loop and the shake at second 1 make one entry, "Camera", so a
    // single undo returns to the looping clip.
    animateCameraClip(editor, id, moves, {"shake", 0.3, 1, {1}});
    expected = *looping.timeline.findClip(id);
    expected.motionIn = MotionPreset::zoomIn;
    expected.motionLoop.reset();
    expected.addImpact("shake", 0.3, 30, 1, 1);
    takeKeyframeIDs(expected, clipOf(editor, id));
    EXPECT_EQ(editor.getProject(), withClip(looping, expected));
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Looping", "Camera"}));
    editor.undo();
    EXPECT_EQ(editor.getProject(), looping);
}

TEST_F(ClipSettingsTest, AnEntranceOptionsChangeReplacesTheOptions) {
    ProjectEditor& editor = openMontage();
    const Uuid title = titleID(editor);
    MotionOptions spring;
    spring.curve = Curve::spring(0.58);
    ClipMotionChange change;
    // Wrapped explicitly to fill both levels of the optional: options are given, and they are
    // these.
    change.inOptions = std::optional<MotionOptions>(spring);
    const Project before = editor.getProject();
    setClipMotion(editor, {title}, change, "Animation");
    Clip expected = *before.timeline.findClip(title);
    expected.motionInOptions = spring;
    expectOnly(editor, before, expected, "Animation");

    // Replaces the inner optional with an empty one, so the change now says "no options" and
    // removes those set above. With the outer one empty they would stay.
    change.inOptions.emplace();
    setClipMotion(editor, {title}, change, "Animation");
    EXPECT_FALSE(clipOf(editor, title).motionInOptions);
}

TEST_F(ClipSettingsTest, TheMenusTransitionOrNone) {
    ProjectEditor& editor = openMontage();
    const Uuid id = clipID(editor, 1);
    const Project before = editor.getProject();
    MontagePanelEdits::setClipTransition(editor, id, TransitionKind::shatter);
    Clip expected = *before.timeline.findClip(id);
    // The menu passes only the kind; the 0.7 seconds come from the edit itself.
    expected.transition = Transition{TransitionKind::shatter, 0.7};
    expectOnly(editor, before, expected, "Transition");

    MontagePanelEdits::setClipTransition(editor, id, std::nullopt);
    EXPECT_FALSE(clipOf(editor, id).transition);
    // Choosing none is an edit of its own under the same name, so both entries are there.
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Transition", "Transition"}));
}

TEST_F(ClipSettingsTest, ABlockIsPlacedOverItsSceneAndAnythingElseKeepsItsFrame) {
    ProjectEditor& editor = openMontage();
    const Clip block = ProjectEditorBlocks::addBlock(editor, BlockKind::cleanBar, {}, 0, 2, {});
    // The size of the block's scene before scaling; the expected frames below are multiples of it.
    const Size scene =
        Blocks::Kept::fetchScene(*block.layer.content.get<LayerContent::Block>())->size;
    struct Case {
        const char* what;
        ProjectEditorBlocks::BlockClipPlacement placement;
        double scale;
        Point centre;
    };
    // The scale the block has now, read back from its frame, for the rows that move it without
    // giving one. The divisor is at least 1, so an empty scene cannot cause a division by zero.
    const double keptScale = block.layer.frame.width() / std::max(scene.width, 1.0);
    const Point keptCentre{block.layer.frame.midX(), block.layer.frame.midY()};
    // The centre is in fractions of the canvas: 0.5 × 1080 = 540 and 0.25 × 1920 = 480. Scales are
    // held to the range, so 9 becomes 4 and 0.01 becomes 0.2, both about the centre the block had.
    const Case cases[] = {
        {"centre", {.x = 0.5, .y = 0.25}, keptScale, {540, 480}},
        {"scale within 0.2...4", {.scale = 9}, 4, keptCentre},
        {"small scale", {.scale = 0.01}, 0.2, keptCentre},
    };
    // The rows share one editor, since adding the block is part of the setup. The undo at the end
    // of each row puts the block back for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Project before = editor.getProject();
        ProjectEditorBlocks::placeBlockClip(editor, block.id, c.placement);
        Clip expected = *before.timeline.findClip(block.id);
        expected.layer.frame = {{c.centre.x - scene.width * c.scale / 2, c.centre.y - scene.height * c.scale / 2},
                                {scene.width * c.scale, scene.height * c.scale}};
        EXPECT_EQ(editor.getProject(), withClip(before, expected));
        EXPECT_EQ(editor.getUndoName(), "Place block");
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }

    // Not a block: the entry is made, the frame stays.
    const Project before = editor.getProject();
    // The project does not change, so only the length of the undo stack can show that an entry was
    // made.
    const std::size_t entries = editor.getUndoStack().size();
    ProjectEditorBlocks::placeBlockClip(editor, videoID(editor), {.x = 0.5});
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Place block");
}

TEST_F(ClipSettingsTest, BlockSettingsReplaceWhatTheyGive) {
    struct Case {
        const char* what;
        ProjectEditorBlocks::BlockContentChange change;
        std::function<void(BlockContent&)> expect;
    };
    const Uuid picture = Uuid::random();
    const RGBA green{0, 1, 0, 1};
    // Texts are merged key by key: "name" is replaced and "extra" added. The accent tells "not
    // given" from "given as none", so an empty std::optional<RGBA> removes it.
    const std::vector<Case> cases = {
        {"nothing", {}, [](BlockContent&) {}},
        {"kind", {.kind = BlockKind::darkCard}, [](BlockContent& b) { b.kind = BlockKind::darkCard; }},
        {"texts", {.texts = {{"name", "Ada"}, {"extra", "kept"}}},
         [](BlockContent& b) {
             b.texts["name"] = "Ada";
             b.texts["extra"] = "kept";
         }},
        {"accent", {.accent = green}, [&](BlockContent& b) { b.accent = green; }},
        {"no accent", {.accent = std::optional<RGBA>()}, [](BlockContent& b) { b.accent.reset(); }},
        {"picture", {.imageID = picture}, [&](BlockContent& b) { b.imageID = picture; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything a row can change is set beforehand, so a field that is lost or overwritten
        // without being given shows up as a difference.
        BlockContent content;
        content.kind = BlockKind::cleanBar;
        content.texts["name"] = "Grace";
        content.accent = RGBA{1, 0, 0, 1};
        content.imageID = Uuid::random();
        BlockContent expected = content;
        c.expect(expected);
        // Changes the content in place and needs no editor, so `expected` has to be copied before
        // this call.
        ProjectEditorBlocks::applyBlockContentChange(content, c.change);
        EXPECT_EQ(content, expected);
    }

    // Through the editor: a block added with its settings, then the selected block changed as
    // one entry that takes the new kind's title; the other clips stay as they were.
    ProjectEditor& editor = openMontage();
    const Clip added = ProjectEditorBlocks::addChangedBlock(editor, BlockKind::cleanBar, {}, 0, 2,
                                                            {.accent = green});
    EXPECT_EQ(added.layer.content.get<LayerContent::Block>()->accent, green);
    // Taken after the block was added, so the undo at the end goes back to the project with the
    // block in it.
    const Project before = editor.getProject();
    // No clip id is passed: the call works on the selection. Nothing here selects the block, so
    // this relies on addChangedBlock() leaving it selected.
    ProjectEditorBlocks::changeSelectedBlocks(editor, "Block", false,
                                              {.kind = BlockKind::darkCard, .texts = {{"name", "Ada"}}});
    const Clip changed = clipOf(editor, added.id);
    // Refers into the local copy `changed`, so it stays valid through the undo below.
    const BlockContent& block = *changed.layer.content.get<LayerContent::Block>();
    EXPECT_EQ(block.kind, BlockKind::darkCard);
    EXPECT_EQ(block.texts.at("name"), "Ada");
    // The accent is not part of the change and must outlast the new kind.
    EXPECT_EQ(block.accent, green);
    EXPECT_EQ(changed.layer.name, getTitle(BlockKind::darkCard));
    // The expected project is built from the changed clip itself, so this shows only that
    // everything else stayed the same; the block's own values are checked above.
    EXPECT_EQ(editor.getProject(), withClip(before, changed));
    EXPECT_EQ(editor.getUndoName(), "Block");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

}  // namespace
}  // namespace pelmora
