// Motion plans and quick styles applied through a real editor: one undo step each, no save
// while the gesture runs, blocks and hidden tracks left alone.

#include "editor/MotionDirector.h"
#include "model/Json.h"

#include <gtest/gtest.h>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"
#include "motion/MotionPlan.h"

namespace pelmora::testing {
namespace {

class MotionDirectorTest : public EditorTest {
protected:
    // A 1080 x 1920 montage: five shots on the main track, a title at 0.8 s and one at 3.0 s,
    // a block strap, captions, and a hidden overlay.
    Project makeMontage() {
        Project project = makeMontageProject();
        std::vector<Clip> shots;
        for (int i = 0; i < 5; ++i) shots.push_back(makeVideoClip(i, 1, "Shot"));
        project.timeline.tracks = {makeTrack(TrackKind::video, shots, true)};
        // Fonts over 5 % of the canvas height: both are titles.
        Clip early = makeTitleClip(0.8, 2, "Early");
        early.layer.content.getMutable<LayerContent::Text>()->style.size = 150;
        Clip late = makeTitleClip(3.0, 2, "Late");
        late.layer.content.getMutable<LayerContent::Text>()->style.size = 120;
        Clip strap = makeContentClip(LayerContent::block(BlockContent{}), 0, 2, "Strap");
        strap.motionIn = MotionPreset::pop;
        project.timeline.tracks.push_back(makeTrack(TrackKind::text, {early, late, strap}));
        project.timeline.tracks.push_back(
            makeTrack(TrackKind::caption, {makeCaptionClip(0, 1), makeCaptionClip(1, 1)}));
        Track hidden = makeTrack(TrackKind::overlay, {makeVideoClip(0, 2, "Hidden")});
        hidden.isHidden = true;
        project.timeline.tracks.push_back(hidden);
        for (double beat : {1.0, 1.6})
            project.timeline.markers.push_back(
                Marker{Uuid::random(), beat, std::string(ProjectEditor::beatLabel)});
        return project;
    }
    const Track& track(std::size_t index) { return editor->getProject().timeline.tracks[index]; }
    ProjectEditor* editor = nullptr;
};

TEST_F(MotionDirectorTest, APlanRunsInsideTheOpenGestureWithoutASave) {
    editor = &open(makeMontage());
    const Uuid second = track(0).clips[1].id;
    const Json plan = {{"motion_blur", false},
                       {"clips", {{{"clip_id", second.toString()}, {"transition", "whip"}},
                                  {{"clip_id", Uuid::random().toString()}}}}};
    editor->beginGesture("Direct");
    const std::int64_t revision = editor->getRevision();
    EXPECT_EQ(editor->applyMotionPlanLive(plan, MotionDirector::readPlanEntries(plan)), 1);
    EXPECT_EQ(editor->getRevision(), revision + 1);
    EXPECT_FALSE(editor->hasPendingSave());
    EXPECT_EQ(track(0).clips[1].transition, (Transition{TransitionKind::whip, 0.35}));
    EXPECT_EQ(editor->getProject().timeline.motionBlur, std::optional(false));
    editor->endGesture();
    EXPECT_EQ(editor->getHistory().applied, std::vector<std::string>{"Direct"});
    EXPECT_TRUE(editor->hasPendingSave());

    // Without an open gesture the plan opens one named "Edit".
    editor->applyMotionPlanLive({{"motion_blur", true}}, {});
    EXPECT_TRUE(editor->isGestureOpen());
    editor->endGesture();
    EXPECT_EQ(editor->getHistory().applied, (std::vector<std::string>{"Direct", "Edit"}));
}

TEST_F(MotionDirectorTest, AStyleIsOneUndoStep) {
    editor = &open(makeMontage());
    const Project before = editor->getProject();

    EXPECT_EQ(MotionDirector::applyStyle(*editor, MotionStyle::punchy, true, std::nullopt),
              "Punchy: Kinetic type, punch-ins and whips on the beat.");
    EXPECT_FALSE(editor->isGestureOpen());
    EXPECT_EQ(editor->getHistory().applied, std::vector<std::string>{"Animate: Punchy"});
    // Only the first shot fades in; the cuts whip, whip, zoom through, whip.
    std::vector<std::optional<Transition>> transitions;
    for (const Clip& shot : track(0).clips) transitions.push_back(shot.transition);
    EXPECT_EQ(track(0).clips[0].motionIn, MotionPreset::fade);
    EXPECT_EQ(track(0).clips[0].motionInDuration, std::optional(0.4));
    EXPECT_EQ(track(0).clips[1].motionIn, MotionPreset::none);
    EXPECT_EQ(transitions, (std::vector<std::optional<Transition>>{
                               std::nullopt,
                               Transition{TransitionKind::whip, 0.35},
                               Transition{TransitionKind::whip, 0.35},
                               Transition{TransitionKind::zoomThrough, 0.5},
                               Transition{TransitionKind::whip, 0.35}}));
    // On the beat: the title at 0.8 s settles on 1.6; the one at 3.0 s keeps its length.
    EXPECT_EQ(track(1).clips[0].motionIn, MotionPreset::kinetic);
    EXPECT_NEAR(*track(1).clips[0].motionInDuration, 0.8, 1e-9);
    EXPECT_EQ(track(1).clips[1].motionInDuration, std::optional(getDefaultDuration(MotionPreset::kinetic)));
    // The block and the hidden track keep their motion; every caption moves alike.
    EXPECT_EQ(track(1).clips[2], before.timeline.tracks[1].clips[2]);
    EXPECT_EQ(track(3), before.timeline.tracks[3]);
    EXPECT_EQ(track(2).clips[1].motionIn, MotionPreset::kinetic);
    EXPECT_FALSE(editor->getProject().timeline.motionBlur);

    // A second style is a second entry; minimal turns motion blur off.
    EXPECT_EQ(MotionDirector::applyStyle(*editor, MotionStyle::minimal, false, std::nullopt),
              "Minimal: Clean fades and slides, nothing extra.");
    EXPECT_EQ(editor->getProject().timeline.motionBlur, std::optional(false));
    EXPECT_EQ(editor->getHistory().applied,
              (std::vector<std::string>{"Animate: Punchy", "Animate: Minimal"}));
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->getProject(), before);

    // Restricted to one title: nothing else changes.
    const Uuid late = track(1).clips[1].id;
    MotionDirector::applyStyle(*editor, MotionStyle::premium, false, std::set<Uuid>{late});
    EXPECT_EQ(editor->getHistory().applied, std::vector<std::string>{"Animate: Premium"});
    Project expected = before;
    expected.timeline.tracks.mutableAt(1).clips.mutableAt(1) = track(1).clips[1];
    EXPECT_EQ(editor->getProject(), expected);
    EXPECT_EQ(track(1).clips[1].motionIn, MotionPreset::lineReveal);
}

}  // namespace
}  // namespace pelmora::testing
