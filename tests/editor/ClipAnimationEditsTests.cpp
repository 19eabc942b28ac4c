// The inspector's animation edits on a real editor: what each stores on its targets, the
// options kept unset at their defaults, and one undo entry (or one gesture) per change.

#include "editor/ProjectEditorClipAnimation.h"

#include <gtest/gtest.h>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeCaptionClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;

// Fixture whose helpers address clips by track and position. Tests name their targets with these
// indices, so the order of tracks set up in openAnimated is part of what each test relies on.
class ClipAnimationEditsTest : public EditorTest {
protected:
    // A title and a picture-like colour clip on their tracks, and three captions on one track.
    ProjectEditor& openAnimated() {
        Project project = makeMontageProject();
        Clip colour = testing::makeContentClip(LayerContent::color(Fill::color(RGBA{1, 0, 0, 1})), 0, 2, "Red");
        // Replaces the project's whole track list, so the indices are fixed: 0 holds the colour
        // clip, 1 the title, 2 the three captions that follow one another from 0 to 3 s.
        project.timeline.tracks = {
            makeTrack(TrackKind::video, {colour}, true),
            makeTrack(TrackKind::text, {makeTitleClip(0, 2, "Hi")}),
            makeTrack(TrackKind::caption,
                      {makeCaptionClip(0, 1), makeCaptionClip(1, 1), makeCaptionClip(2, 1)})};
        return open(project);
    }
    const Clip& clipAt(std::size_t track, std::size_t index) {
        // Goes through the editor on each call, so an assertion written after an edit reads the
        // edited clip and not an earlier state.
        return app->getEditor()->getProject().timeline.tracks[track].clips[index];
    }
    std::set<Uuid> only(std::size_t track, std::size_t index) { return {clipAt(track, index).id}; }
};

TEST_F(ClipAnimationEditsTest, OptionsAreStoredUnsetAtTheirDefaults) {
    using Edit = MotionOptionsEdit;
    // One edit applied to a clip's stored options. A `before` or `after` of nullopt means the clip
    // stores no options at all, which differs from options whose fields are all unset.
    struct Row {
        const char* what;
        MotionPreset preset;
        std::optional<MotionOptions> before;
        Edit edit;
        std::optional<MotionOptions> after;
    };
    MotionOptions strong;
    strong.intensity = 1.5;
    MotionOptions stronger;
    stronger.intensity = 1.03;
    MotionOptions byWord;
    byWord.unit = TextUnit::word;
    MotionOptions backwards;
    backwards.order = TextOrder::backward;
    MotionOptions springy;
    springy.curve = Curve::spring(0.5);
    MotionOptions overlapping;
    overlapping.overlap = 0.12;
    // Intensities close to 1 count as the default: 1.01 and 0.985 are 0.01 and 0.015 away and end
    // up unset, while 1.03 is 0.03 away and is kept unrounded. For unit and order the default
    // depends on the preset, so a word unit is stored for the typewriter and dropped for the word
    // preset.
    const Row rows[] = {
        {"1.01 is the default intensity", MotionPreset::fade, std::nullopt, Edit{Edit::SetIntensity{1.01}}, std::nullopt},
        {"0.985 too", MotionPreset::fade, strong, Edit{Edit::SetIntensity{0.985}}, std::nullopt},
        {"1.03 is stored", MotionPreset::fade, std::nullopt, Edit{Edit::SetIntensity{1.03}}, stronger},
        {"letters are the typewriter's own unit", MotionPreset::typewriter, std::nullopt,
         Edit{Edit::SetUnit{TextUnit::letter}}, std::nullopt},
        {"words are not", MotionPreset::typewriter, std::nullopt, Edit{Edit::SetUnit{TextUnit::word}}, byWord},
        {"words are the word preset's own", MotionPreset::words, byWord, Edit{Edit::SetUnit{TextUnit::word}},
         std::nullopt},
        {"random is neon's own order", MotionPreset::neon, std::nullopt,
         Edit{Edit::SetOrder{TextOrder::random}}, std::nullopt},
        {"backwards is stored", MotionPreset::neon, std::nullopt, Edit{Edit::SetOrder{TextOrder::backward}},
         backwards},
        {"the overlap is stored as given", MotionPreset::typewriter, std::nullopt,
         Edit{Edit::SetOverlap{0.12}}, overlapping},
        {"a curve is stored", MotionPreset::pop, std::nullopt, Edit{Edit::SetCurve{Curve::spring(0.5)}}, springy},
        {"automatic removes it", MotionPreset::pop, springy, Edit{Edit::SetCurve{std::nullopt}}, std::nullopt},
        {"reset clears all", MotionPreset::pop, strong, Edit{Edit::Reset{}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Compares the whole optional. When an edit clears the last field that was set, as 0.985
        // does to an intensity of 1.5, the options themselves must go, because an empty set of
        // options is not equal to nullopt.
        EXPECT_EQ(applyMotionOptionsEdit(row.before, row.preset, row.edit), row.after);
    }
    // Name and liveness are asked of edits with default payloads, since they belong to the kind of
    // edit and not to its value. Choosing a unit is a single step; the overlap is a live edit.
    EXPECT_EQ(Edit{Edit::Reset{}}.undoName(), "Animation");
    EXPECT_EQ(Edit{Edit::SetCurve{}}.undoName(), "Curve");
    EXPECT_EQ(Edit{Edit::SetIntensity{}}.undoName(), "Intensity");
    EXPECT_EQ(Edit{Edit::SetOrder{}}.undoName(), "Letters");
    EXPECT_FALSE(Edit{Edit::SetUnit{}}.isLive());
    EXPECT_TRUE(Edit{Edit::SetOverlap{}}.isLive());
}

TEST_F(ClipAnimationEditsTest, ChoosingAPresetClearsItsLengthAndKeepsItsOptions) {
    ProjectEditor& editor = openAnimated();
    // Sets the starting state outside the history, so that expectOneEntry below counts nothing but
    // the choice of the preset.
    editor.applyWithoutUndo([&](Project& p) {
        Clip& title = p.timeline.tracks.mutableAt(1).clips.mutableAt(0);
        title.motionIn = MotionPreset::fade;
        title.motionInDuration = 0.9;
        title.motionInOptions = MotionOptions{std::nullopt, 1.5, {}, {}, {}};
        // A length on the exit side as well, to show that a choice for the entrance leaves it at
        // 0.4 and that only the later choice for the exit clears it.
        title.motionOutDuration = 0.4;
    });
    const Project before = editor.getProject();
    chooseClipMotion(editor, only(1, 0), MotionSide::entrance, MotionPreset::pop);
    testing::expectOneEntry(editor, before, "Animation in");
    EXPECT_EQ(clipAt(1, 0).motionIn, MotionPreset::pop);
    EXPECT_FALSE(clipAt(1, 0).motionInDuration);
    EXPECT_EQ(clipAt(1, 0).motionInOptions->intensity, 1.5);
    EXPECT_EQ(clipAt(1, 0).motionOutDuration, 0.4);

    chooseClipMotion(editor, only(1, 0), MotionSide::exit, MotionPreset::fade);
    EXPECT_EQ(editor.getHistory().applied.back(), "Animation out");
    EXPECT_FALSE(clipAt(1, 0).motionOutDuration);

    chooseClipLoop(editor, only(1, 0), LoopMotion::pulse);
    EXPECT_EQ(clipAt(1, 0).motionLoop, LoopMotion::pulse);
    // Choosing no loop removes the value; LoopMotion::none itself is not stored on the clip.
    chooseClipLoop(editor, only(1, 0), LoopMotion::none);
    EXPECT_FALSE(clipAt(1, 0).motionLoop.has_value());
    EXPECT_EQ(editor.getHistory().applied.back(), "Loop animation");
}

TEST_F(ClipAnimationEditsTest, TheEchoTrailAndTheFades) {
    ProjectEditor& editor = openAnimated();
    // The colour clip has no echo and the title is given one, so each change of the trail meets a
    // clip of both sorts.
    const std::set<Uuid> both = {clipAt(0, 0).id, clipAt(1, 0).id};
    switchClipEcho(editor, only(1, 0), true);
    ASSERT_TRUE(clipAt(1, 0).echo);
    EXPECT_EQ(*clipAt(1, 0).echo, (Echo{5, 0.04, 0.6}));
    // A change of the trail leaves a clip without one alone.
    editClipEcho(editor, both, EchoChange{6.6, {}, {}});
    // Fields left empty in a change keep what the clip has. The first change rounds 6.6 to 7, and
    // this one replaces 0.04 and 0.6 and leaves the 7.
    editClipEcho(editor, both, EchoChange{{}, 0.08, 0.5});
    EXPECT_EQ(*clipAt(1, 0).echo, (Echo{7, 0.08, 0.5}));
    EXPECT_FALSE(clipAt(0, 0).echo);
    // The two changes of the trail share one open gesture. Ending it gives them a single entry,
    // the second "Echo"; the first came from switching the echo on.
    editor.endGesture();
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Echo", "Echo"}));
    switchClipEcho(editor, only(1, 0), false);
    EXPECT_FALSE(clipAt(1, 0).echo);

    // A drag of the fade is one entry.
    const std::size_t entries = editor.getHistory().applied.size();
    for (double seconds : {0.2, 0.8, 1.5}) setClipFade(editor, only(0, 0), true, seconds);
    // The other end of the same clip joins the gesture too: three steps of the fade-in and one of
    // the fade-out make one entry, holding the last value of each.
    setClipFade(editor, only(0, 0), false, 0.4);
    // No endGesture here: the open gesture closes by itself once the test clock has moved on far
    // enough.
    clock.advanceSeconds(0.8);
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getHistory().applied.back(), "Fade");
    EXPECT_EQ(clipAt(0, 0).fadeIn, 1.5);
    EXPECT_EQ(clipAt(0, 0).fadeOut, 0.4);
}

TEST_F(ClipAnimationEditsTest, OptionsEditsReachEveryCaptionOfTheTrackInOneStep) {
    ProjectEditor& editor = openAnimated();
    const Project before = editor.getProject();
    // Starting from the middle caption, the true flag widens the targets to all the captions of
    // its track.
    const std::set<Uuid> track = editor.resolveEditTargets(clipAt(2, 1).id, true);
    ASSERT_EQ(track.size(), 3u);
    chooseClipMotion(editor, track, MotionSide::entrance, MotionPreset::words);
    testing::expectOneEntry(editor, before, "Animation in");
    // A line unit differs from the word preset's own unit, so it is stored. Setting words here
    // would leave the options unset and give the loop nothing to find.
    editClipMotionOptions(editor, track, MotionSide::entrance, MotionOptionsEdit{MotionOptionsEdit::SetUnit{TextUnit::line}});
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clipAt(2, i).motionIn, MotionPreset::words);
        ASSERT_TRUE(clipAt(2, i).motionInOptions);
        EXPECT_EQ(clipAt(2, i).motionInOptions->unit, TextUnit::line);
    }
    // A single undo takes the unit back from all three captions, as the edit was one entry for the
    // whole set.
    editor.undo();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(clipAt(2, i).motionInOptions);
}

TEST_F(ClipAnimationEditsTest, MotionBlurIsStoredUnsetWhenOn) {
    ProjectEditor& editor = openAnimated();
    EXPECT_TRUE(isMotionBlurOn(editor));
    setMotionBlur(editor, "Motion blur", false);
    // Compared with an optional holding false, because a plain test for false could not tell a
    // stored "off" from an unset value, which means "on".
    EXPECT_EQ(editor.getProject().timeline.motionBlur, std::optional<bool>(false));
    EXPECT_FALSE(isMotionBlurOn(editor));
    setMotionBlur(editor, "Motion blur", true);
    EXPECT_FALSE(editor.getProject().timeline.motionBlur.has_value());
    // Two switches with the same name stay two entries; they are not merged into a gesture.
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Motion blur", "Motion blur"}));
}

TEST_F(ClipAnimationEditsTest, TheLongestLengthsOffered) {
    struct Row {
        double duration;
        double entrance;
        double exit;
    };
    // The entrance may take 60 % of the clip and the exit 50 %, cut down to steps of 0.05 s and
    // never under 0.2 s. For 3.33 s that is 1.998 and 1.665, so 1.95 and 1.65; for 0.25 s it is
    // 0.15 and 0.125, both raised to 0.2.
    for (const Row& row : {Row{2, 1.2, 1.0}, Row{0.25, 0.2, 0.2}, Row{3.33, 1.95, 1.65}, Row{1, 0.6, 0.5}}) {
        Clip clip;
        clip.duration = row.duration;
        EXPECT_DOUBLE_EQ(getMaxMotionDuration(clip, false), row.entrance) << row.duration;
        EXPECT_DOUBLE_EQ(getMaxMotionDuration(clip, true), row.exit) << row.duration;
    }
}

}  // namespace
}  // namespace pelmora
