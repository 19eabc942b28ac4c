/*
 * Exercises clip keyframes at the playhead: toggling, clearing, stepping between them, and layer
 * edits that turn into keyframes. A test opens a two-clip montage or a single clip, places the
 * playhead, calls the editor and reads the clip back from the project. Keyframe times count from
 * the clip's start while the playhead counts along the timeline, so the clip's start links the
 * two. An edit at the playhead writes a keyframe on an animated clip and changes the layer itself
 * on one without keyframes.
 */
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/LayerChanges.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeClip;

// Makes a keyframe with a fresh ID and no curve, at a time in seconds from the clip's start.
ClipKeyframe keyframe(double time, Point center, double scale, double rotation, double opacity) {
    return {Uuid::random(), time, center, scale, rotation, opacity, std::nullopt};
}

// Two keyframes: large, turned and faded at 0; at rest size, upright and opaque at 2.
std::vector<ClipKeyframe> twoKeyframes() {
    // Halfway, at 1, the plain averages apply: centre (300, 200), scale 1.5, rotation 15 and
    // opacity 0.75. Several tests below rely on these numbers.
    return {keyframe(0, {200, 100}, 2, 30, 0.5), keyframe(2, {400, 300}, 1, 0, 1)};
}

// Fixture with two adjoining clips on the main track, of which either can be given keyframes.
class PlayheadKeyframesTest : public EditorTest {
protected:
    // Main track: clip A from 0 to 4 (layer 100 x 50 at (10, 10), turned 15°, opacity 0.8)
    // and clip B from 4 to 6.
    ProjectEditor& openMontage(std::optional<std::vector<ClipKeyframe>> keyframesOfA = {},
                               std::optional<std::vector<ClipKeyframe>> keyframesOfB = {}) {
        Project project = makeProject();
        Clip a = makeClip(0, 4);
        a.layer.rotation = 15;
        a.layer.opacity = 0.8;
        a.keyframes = std::move(keyframesOfA);
        Clip b = makeClip(4, 2);
        b.keyframes = std::move(keyframesOfB);
        project.timeline.tracks.mutableAt(0).clips = {a, b};
        return open(std::move(project));
    }
    // A reference into the live project, so it is fetched again after an edit instead of being
    // held across it.
    static const Clip& clipAt(const ProjectEditor& editor, std::size_t index) {
        return editor.getProject().timeline.tracks[0].clips[index];
    }
};

TEST_F(PlayheadKeyframesTest, ToggleAddsOrRemovesTheKeyframeNearThePlayhead) {
    ProjectEditor& editor = openMontage();
    const Project before = editor.getProject();
    const Uuid a = clipID(editor, 0);
    // Reads the clip afresh on each call and treats missing keyframes as an empty list.
    auto times = [&] {
        std::vector<double> out;
        for (const ClipKeyframe& k :
             clipAt(editor, 0).keyframes.value_or(std::vector<ClipKeyframe>{}))
            out.push_back(k.time);
        return out;
    };

    editor.setPlayhead(1);
    editor.toggleKeyframe(a);
    // Without keyframes the new one holds the layer's own look.
    ASSERT_EQ(times(), std::vector<double>{1});
    const ClipKeyframe& added = clipAt(editor, 0).keyframes->front();
    // The layer's 100 x 50 frame at (10, 10) has its centre at (10 + 50, 10 + 25).
    EXPECT_EQ(added.center, (Point{60, 35}));
    EXPECT_EQ(added.scale, 1);
    EXPECT_EQ(added.rotation, 15);
    EXPECT_EQ(added.opacity, 0.8);
    EXPECT_FALSE(added.curve);

    editor.toggleKeyframe(a);
    EXPECT_FALSE(clipAt(editor, 0).keyframes);  // absent, not an empty list

    // The playhead is still at 1, so the keyframe is set there and the next toggle, 0.02 s later,
    // counts as hitting it.
    editor.toggleKeyframe(a);
    editor.setPlayhead(1.02);  // within the window: removes it
    editor.toggleKeyframe(a);
    EXPECT_FALSE(clipAt(editor, 0).keyframes);

    // The playhead is now at 1.02, so the new keyframe lands there. At 1.05 it is 0.03 s away,
    // which is far enough for a keyframe of its own.
    editor.toggleKeyframe(a);
    editor.setPlayhead(1.05);  // outside: a second one
    editor.toggleKeyframe(a);
    EXPECT_EQ(times(), (std::vector<double>{1.02, 1.05}));

    // One entry per toggle: set, removed, set, removed, and then two set side by side.
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Keyframe", "Remove keyframe", "Keyframe",
                                        "Remove keyframe", "Keyframe", "Keyframe"}));
    // Index -1 stands before the first entry, so the whole history is undone.
    editor.undoToEntry(-1);
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(PlayheadKeyframesTest, ANewKeyframeOnAnAnimatedClipKeepsItsLookAtThePlayhead) {
    ProjectEditor& editor = openMontage(twoKeyframes());
    editor.setPlayhead(1);
    // Sampled before the toggle, to compare with the look once the extra keyframe is in.
    const std::optional<KeyframeSample> look = clipAt(editor, 0).sampleKeyframes(1);
    editor.toggleKeyframe(clipID(editor, 0));
    ASSERT_EQ(clipAt(editor, 0).keyframes->size(), 3u);
    // The new keyframe is put between those at 0 and 2, so the list stays in time order.
    const ClipKeyframe& middle = (*clipAt(editor, 0).keyframes)[1];
    EXPECT_EQ(middle.time, 1);
    EXPECT_EQ((KeyframeSample{middle.center, middle.scale, middle.rotation, middle.opacity}),
              (KeyframeSample{{300, 200}, 1.5, 15, 0.75}));
    EXPECT_EQ(clipAt(editor, 0).sampleKeyframes(1), look);
}

TEST_F(PlayheadKeyframesTest, ToggleOffTheClipShowsAHint) {
    ProjectEditor& editor = openMontage();
    const Project before = editor.getProject();
    // In the first case the playhead is at 4.5, past the end of clip A at 4. In the second it is
    // in range, but the ID belongs to no clip.
    for (const auto& [playhead, clip] :
         {std::pair{4.5, clipID(editor, 0)}, std::pair{1.0, Uuid::random()}}) {
        // Clearing the toast first makes sure each case raises its own hint.
        app->setToast(std::nullopt);
        editor.setPlayhead(playhead);
        editor.toggleKeyframe(clip);
        ASSERT_TRUE(app->getToast());
        EXPECT_EQ(app->getToast()->message, "Move the playhead over the clip to set a keyframe");
        EXPECT_EQ(app->getToast()->style, Toast::Style::info);
    }
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(PlayheadKeyframesTest, ClearingBakesThePoseAtThePlayhead) {
    struct Row {
        const char* what;
        bool text;
        std::optional<std::vector<ClipKeyframe>> keyframes;
        double playhead;
        Rect frame;  // with a text layer: the origin only; the size stays
        double rotation;
        double opacity;
    };
    // The baked frame is the rest size times the scale, set around the keyframe's centre. At the
    // start, 100 x 50 doubled around (200, 100) begins at (100, 50); after the last keyframe, 100
    // x 50 around (400, 300) begins at (350, 275); halfway, 150 x 75 around (300, 200) begins at
    // (225, 162.5).
    const Row rows[] = {
        {"playhead off the clip: its start",
         false,
         twoKeyframes(),
         5,
         {{100, 50}, {200, 100}},
         30,
         0.5},
        {"after the last keyframe", false, twoKeyframes(), 3, {{350, 275}, {100, 50}}, 0, 1},
        {"between keyframes", false, twoKeyframes(), 1, {{225, 162.5}, {150, 75}}, 15, 0.75},
        {"text scaled 2 keeps its box", true, twoKeyframes(), 5, {{150, 75}, {100, 50}}, 30, 0.5},
        {"no keyframes", false, std::nullopt, 1, {{10, 10}, {100, 50}}, 15, 0.8},
    };
    for (const Row& row : rows) {
        Project project = makeProject();
        Clip clip = makeClip(0, 4);
        clip.layer.rotation = 15;
        clip.layer.opacity = 0.8;
        if (row.text) {
            clip.layer.content = LayerContent::text({"Hello", {}});
            clip.layer.frame.size.width = 100;
            // Comes after the text and the width are set, since the fitted height depends on both.
            refitTextHeight(clip.layer);
        }
        clip.keyframes = row.keyframes;
        project.timeline.tracks.mutableAt(0).clips = {clip};
        ProjectEditor& editor = open(std::move(project));
        const Project before = editor.getProject();
        editor.setPlayhead(row.playhead);
        editor.clearKeyframes(clip.id);

        const Layer& layer = clipAt(editor, 0).layer;
        EXPECT_FALSE(clipAt(editor, 0).keyframes) << row.what;
        Rect expected = row.frame;
        if (row.text) {
            // The fitted height is not known in advance, so the expected frame is built from the
            // layer's own size around the centre (200, 100). A width of 100 gives x = 150, and the
            // scale of 2 leaves the box alone.
            const Size own = clip.layer.frame.size;
            expected = {{200 - own.width / 2, 100 - own.height / 2}, own};
        }
        EXPECT_EQ(layer.frame, expected) << row.what;
        EXPECT_EQ(layer.rotation, row.rotation) << row.what;
        EXPECT_EQ(layer.opacity, row.opacity) << row.what;
        // An entry is made even in the row whose clip had no keyframes to clear.
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Clear keyframes"});
        editor.undo();
        EXPECT_EQ(editor.getProject(), before) << row.what;

        editor.clearKeyframes(Uuid::random());  // a missing clip: nothing
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{}) << row.what;
    }
}

TEST_F(PlayheadKeyframesTest, StepsSkipKeyframesRightAtThePlayhead) {
    struct Row {
        double playhead;
        bool forward;
        double expected;
    };
    // Clip B starts at 4 and has keyframes at 0.5, 1 and 1.5.
    const Row rows[] = {
        {4.995, true, 5.5},   // 0.005 s before the keyframe at 1: on to the next
        {5.005, false, 4.5},  // and back past it
        {4.9, true, 5},      {3, true, 4.5}, {5.5, true, 5.5},  // none after: the playhead stays
        {4.5, false, 4.5},
    };
    // At 4.995 the clip's own time is 0.995, so the keyframe at 1 counts as reached and the step
    // goes to 1.5, which is 5.5 on the timeline. From 4.9 it is 0.1 s away and is not skipped. A
    // playhead at 3, before the clip, steps to its first keyframe.
    for (const Row& row : rows) {
        // The keyframes are handed over out of time order, so the steps have to follow their times
        // and not this order.
        ProjectEditor& editor = openMontage(std::nullopt, std::vector<ClipKeyframe>{
                                                              keyframe(0.5, {}, 1, 0, 1),
                                                              keyframe(1.5, {}, 1, 0, 1),
                                                              keyframe(1, {}, 1, 0, 1),
                                                          });
        editor.setPlayhead(row.playhead);
        // Playback is on before the step, to show whether the step stops it.
        editor.setIsPlaying(true);
        editor.jumpToKeyframe(clipID(editor, 1), row.forward);
        EXPECT_EQ(editor.getPlayhead(), row.expected) << row.playhead << " " << row.forward;
        // A step that moves the playhead stops playback; one that finds no further keyframe lets
        // it go on.
        EXPECT_EQ(editor.getIsPlaying(), row.playhead == row.expected) << row.playhead;
        EXPECT_FALSE(editor.canUndo());
    }

    ProjectEditor& editor = openMontage();  // no keyframes: nothing
    editor.setPlayhead(1);
    editor.jumpToKeyframe(clipID(editor, 0), true);
    editor.jumpToKeyframe(Uuid::random(), true);
    EXPECT_EQ(editor.getPlayhead(), 1);
}

// Moves a layer 10 points to the right.
void nudgeLayer(Layer& layer) {
    layer.frame.origin.x += 10;
}

TEST_F(PlayheadKeyframesTest, EditsAtThePlayheadBecomeKeyframesOnAnimatedClips) {
    ProjectEditor& editor = openMontage(twoKeyframes());
    // A gap on the main track that the edit closes.
    editor.applyWithoutUndo(
        [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(1).start = 5; });
    // The gap was made without an undo entry, so "Move" will be the sole entry and undoing it must
    // bring the gap back.
    const Project before = editor.getProject();
    // Both clips are selected although the playhead at 1 is over clip A alone; clip B is edited
    // all the same.
    editor.setSelectedClips({clipID(editor, 0), clipID(editor, 1)});
    editor.setPlayhead(1);
    // On clip A the nudge applies to the look sampled at the playhead: the centre (300, 200)
    // becomes (310, 200) and is stored as a keyframe at 1.
    editor.updateSelectedClips("Move", false, nudgeLayer);

    const Clip& a = clipAt(editor, 0);
    EXPECT_EQ(a.layer.frame, before.timeline.tracks[0].clips[0].layer.frame);  // rests
    ASSERT_EQ(a.keyframes->size(), 3u);
    const ClipKeyframe& k = (*a.keyframes)[1];
    EXPECT_EQ(k.time, 1);
    EXPECT_EQ((KeyframeSample{k.center, k.scale, k.rotation, k.opacity}),
              (KeyframeSample{{310, 200}, 1.5, 15, 0.75}));
    const Clip& b = clipAt(editor, 1);  // not animated: the layer itself moves
    EXPECT_EQ(b.layer.frame.origin.x, 20);
    EXPECT_FALSE(b.keyframes);
    // The edit pulled clip B back from 5 to the end of clip A, within the same entry.
    EXPECT_EQ(b.start, 4);

    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Move"});
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(PlayheadKeyframesTest, LiveEditsAtThePlayheadMakeOneEntryPerGesture) {
    ProjectEditor& editor = openMontage();
    const Project start = editor.getProject();
    editor.setSelectedClips({clipID(editor, 1)});

    editor.updateSelectedClips("Opacity", true, nudgeLayer);
    editor.updateSelectedClips("Opacity", true, nudgeLayer);
    // Moves the fixture's clock on without waiting, which closes the two nudges above into one
    // "Opacity" entry.
    clock.advanceSeconds(0.7);  // the timed gesture ends by itself

    editor.beginGesture("Resize");
    // Both live updates fall between begin and end, so they share the "Resize" entry.
    editor.updateClipAtPlayheadLive(clipID(editor, 0), nudgeLayer);
    editor.updateClipAtPlayheadLive(clipID(editor, 0), nudgeLayer);
    editor.endGesture();

    // No gesture is open at this point, so the update starts one itself, and it still has to be
    // ended.
    editor.updateClipAtPlayheadLive(clipID(editor, 0), nudgeLayer);  // opens "Edit"
    editor.endGesture();

    // Clip A was nudged three times from 10 and clip B twice. Neither has keyframes, so the layers
    // themselves moved.
    EXPECT_EQ(clipAt(editor, 0).layer.frame.origin.x, 40);
    EXPECT_EQ(clipAt(editor, 1).layer.frame.origin.x, 30);
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Opacity", "Resize", "Edit"}));
    editor.undoToEntry(-1);
    EXPECT_EQ(editor.getProject(), start);
}

}  // namespace
}  // namespace pelmora
