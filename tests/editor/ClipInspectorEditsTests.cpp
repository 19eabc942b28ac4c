// The edits the clip inspector makes: framing (fit, fill, center, scale held through a drag,
// rotation, opacity, slow zoom), the transition in and its targets, speed presets and the speed
// curve on every selected clip, and the sound rows, on a real editor with the test clock.

#include <gtest/gtest.h>

#include <mutex>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditorClipFraming.h"
#include "editor/ProjectEditorClipLooks.h"
#include "editor/ProjectEditorClipSound.h"
#include "editor/ProjectEditorClipSpeed.h"
#include "editor/ProjectEditorClipTransitions.h"
#include "sound/SoundProfiles.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeAsset;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTrack;

// Clips are built before the editor opens, so a test already holds the ids it selects and the
// values it started from. The checks address clips by position: the main track is at index 0, and
// an overlay or sound track that a test adds is at index 1.
class ClipInspectorEditsTest : public EditorTest {
protected:
    // Reads the library's list, appends to it and writes the whole list back, so a second call
    // keeps the asset added by the first. The asset is returned because clips refer to it by id.
    Asset addAsset(Asset asset) {
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        return asset;
    }
    // The clip lasts 2 s and takes `frame` in place of the one it was made with. With starts of 0,
    // 2 and 4, three of them lie end to end on the main track.
    static Clip pictureClip(const Uuid& asset, Rect frame, double start = 0) {
        Clip clip = makeContentClip(LayerContent::image(ImageContent{asset}), start, 2, "Photo");
        clip.layer.frame = frame;
        return clip;
    }
    // `duration` is the clip's length on the timeline. The length of the source belongs to the
    // asset, so a 4 s clip can sit on a source of 4.2 s and run out of material once it is sped
    // up.
    static Clip videoClip(const Uuid& asset, double start, double duration) {
        return makeContentClip(LayerContent::video(MediaContent{asset, {{0, 0}, {1, 1}}}), start,
                               duration, "Beach");
    }
    // A montage of `canvas` with `main` on its main track and `overlay` on an overlay track.
    ProjectEditor& openMontage(Size canvas, std::vector<Clip> main, std::vector<Clip> overlay = {}) {
        Project project = makeMontageProject(canvas.width, canvas.height);
        project.timeline.tracks.mutableAt(0).clips = std::move(main);
        // Without overlay clips no second track is made, so index 1 may be read only in tests that
        // pass some.
        if (!overlay.empty()) project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, overlay));
        return open(std::move(project));
    }
    // Looks the clip up in the editor's current project. The copies a test built its montage from
    // keep their old values, so results have to be read through here after an edit.
    static const Clip& clipOf(const ProjectEditor& editor, std::size_t track, std::size_t index) {
        return editor.getProject().timeline.tracks[track].clips[index];
    }
};

// The canvas is 100 × 100 and the picture 200 × 100. Fit takes the smaller scale, 0.5, which gives
// 100 × 50 at y = 25; fill takes the larger, 1, which gives 200 × 100 at x = -50.
TEST_F(ClipInspectorEditsTest, FitFillAndCenterFrameEverySelectedClipFromTheShownOne) {
    const Asset wide = addAsset(makeAsset(AssetKind::image, "wide", 200, 100));
    const Clip a = pictureClip(wide.id, {{5, 5}, {10, 10}});
    const Clip b = pictureClip(wide.id, {{70, 60}, {40, 20}}, 2);
    // A random id matches nothing in the library, so there is no picture size to work from. The
    // clip's own 50 × 100 frame stands in for it: fitted into the canvas it keeps its size and
    // moves to x = 25.
    const Clip lost = pictureClip(Uuid::random(), {{0, 0}, {50, 100}}, 4);
    struct Row {
        const char* what;
        std::vector<Clip> selected;
        std::optional<ClipFraming> framing;  // none: Center
        const char* name;
        std::vector<Rect> frames;  // a, b, lost afterwards
    };
    // Rows with one selected clip also prove that the other two stay as they were. In the row with
    // two, both get the rectangle worked out from the first, whatever their old frames. Center
    // keeps sizes: a 40 × 20 frame lands at (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40.
    const Row rows[] = {
        {"fit", {a}, ClipFraming::fit, "Fit", {{{0, 25}, {100, 50}}, b.layer.frame, lost.layer.frame}},
        {"fill", {a}, ClipFraming::fill, "Fill", {{{-50, 0}, {200, 100}}, b.layer.frame, lost.layer.frame}},
        {"fill two from the first", {a, b}, ClipFraming::fill, "Fill",
         {{{-50, 0}, {200, 100}}, {{-50, 0}, {200, 100}}, lost.layer.frame}},
        {"missing asset fits its frame", {lost}, ClipFraming::fit, "Fit",
         {a.layer.frame, b.layer.frame, {{25, 0}, {50, 100}}}},
        {"center keeps each size", {a, b}, std::nullopt, "Center",
         {{{45, 45}, {10, 10}}, {{30, 40}, {40, 20}}, lost.layer.frame}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openMontage({100, 100}, {a, b, lost});
        std::set<Uuid> ids;
        for (const Clip& clip : row.selected) ids.insert(clip.id);
        editor.setSelectedClips(ids);
        // A full copy, taken after the selection is set, so that the comparison after the undo
        // covers the whole project and not just the frames.
        const Project before = editor.getProject();
        if (row.framing) {
            frameSelectedClips(editor, row.selected.front(), *row.framing);
        } else {
            centerSelectedClips(editor);
        }
        // Exactly one entry, however many clips were framed, so that the single undo below takes
        // the whole edit back.
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{row.name}) << row.what;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(clipOf(editor, 0, i).layer.frame, row.frames[i]) << row.what << " clip " << i;
        editor.undo();
        EXPECT_EQ(editor.getProject(), before) << row.what;
    }
    // A width of 0 gives no shape to scale by, so the result is the whole canvas instead of a
    // division by zero.
    EXPECT_EQ(computeFramingRect({0, 10}, {100, 50}, ClipFraming::fill), (Rect{{0, 0}, {100, 50}}));
}

// A live scale is measured from a base size, not from the frame on screen, and the gesture object
// carries that base and the centres from step to step. If steps built on the current frame, a drag
// would multiply its own results.
TEST_F(ClipInspectorEditsTest, ScaleHoldsItsBaseAndCentresThroughADrag) {
    const Asset tall = addAsset(makeAsset(AssetKind::image, "tall", 1080, 1920));
    // A picture whose full-frame size is 1080 wide, shown 540 wide.
    const Clip photo = pictureClip(tall.id, {{270, 480}, {540, 960}});
    // A colour has no natural size: its base is its frame when the drag starts.
    Clip title = makeContentClip(LayerContent::color(Fill::color({1, 0, 0, 1})), 0, 2, "Red");
    title.layer.frame = {{100, 100}, {200, 100}};
    ProjectEditor& editor = openMontage({1080, 1920}, {photo}, {title});

    // The base of a picture is its size at full frame, 1080 × 1920 here, so the 540 wide frame
    // reads as a scale of 540 / 1080 = 0.5.
    EXPECT_EQ(getClipBaseSize(editor, photo), (Size{1080, 1920}));
    EXPECT_DOUBLE_EQ(computeClipScale(photo.layer.frame, {1080, 1920}), 0.5);
    // With no base size to offer, the caller has to supply one, as the title's drag does below
    // with its starting frame.
    EXPECT_FALSE(getClipBaseSize(editor, title));
    // An empty base reads as scale 1, so a clip without a usable size still gives a finite number.
    EXPECT_EQ(computeClipScale(title.layer.frame, {0, 0}), 1);

    editor.setSelectedClips({photo.id});
    // The second member starts empty and is filled by the scaling call with the centre of each
    // clip it touches.
    ClipScaleGesture photoDrag{*getClipBaseSize(editor, photo), {}};
    scaleSelectedClipsLive(editor, photoDrag, 1);
    // The old centre was (270 + 270, 480 + 480) = (540, 960), which is also the canvas centre, so
    // at scale 1 the frame covers the canvas exactly.
    EXPECT_EQ(clipOf(editor, 0, 0).layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    // Lets the gesture close. Without this pause the drag on the title would have no entry of its
    // own, and the history check at the end expects two.
    clock.advanceSeconds(0.7);

    // Three steps of one drag on the colour: each from the held base and centre, so 1.5 then
    // 2 then 1.2 ends at 1.2 × the frame it started from, not at 3.6 ×.
    editor.setSelectedClips({title.id});
    ClipScaleGesture titleDrag{title.layer.frame.size, {}};
    for (double v : {1.5, 2.0, 1.2}) scaleSelectedClipsLive(editor, titleDrag, v);
    // 200 × 1.2 = 240 and 100 × 1.2 = 120, laid around the centre (200, 150): 200 - 120 = 80 and
    // 150 - 60 = 90.
    EXPECT_EQ(clipOf(editor, 1, 0).layer.frame, (Rect{{80, 90}, {240, 120}}));
    // Centres are keyed by the layer's id, not the clip's. The value is still the centre from
    // before the first step.
    EXPECT_EQ(titleDrag.centres.at(title.layer.id), (Point{200, 150}));
    clock.advanceSeconds(0.7);
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Scale", "Scale"}));
}

TEST_F(ClipInspectorEditsTest, RotationOpacityAndSlowZoomReachEverySelectedClip) {
    const Clip a = testing::makeVideoClip(0, 2);
    const Clip b = testing::makeVideoClip(2, 2);
    ProjectEditor& editor = openMontage({1080, 1920}, {a, b});
    editor.setSelectedClips({a.id, b.id});
    setSelectedClipsRotationLive(editor, -45.7);
    setSelectedClipsOpacityLive(editor, 0.25);
    clock.advanceSeconds(0.7);
    // The slow zoom is a switch, not a live edit, so its entry is there at once and the check
    // below needs no further pause.
    setSelectedClipsKenBurns(editor, true);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(clipOf(editor, 0, i).layer.rotation, -45.7);
        EXPECT_EQ(clipOf(editor, 0, i).layer.opacity, 0.25);
        EXPECT_TRUE(clipOf(editor, 0, i).kenBurns);
    }
    // The rotation and opacity steps came within 0.7 s of each other: one gesture.
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Rotation", "Ken Burns"}));
}

// Two steps are under test: the clip shown and the selection are resolved to a set of targets,
// then the kind is set on those targets. A transition leads into its clip, so with several clips
// selected the main track's first one is skipped, while selected alone it does get one.
TEST_F(ClipInspectorEditsTest, TransitionTargetsAndLengths) {
    const Clip first = testing::makeVideoClip(0, 2);
    const Clip second = testing::makeVideoClip(2, 2);
    const Clip third = testing::makeVideoClip(4, 2);
    const Clip logo = testing::makeVideoClip(1, 2);
    struct Row {
        const char* what;
        std::set<Uuid> selected;
        Uuid shown;
        std::optional<TransitionKind> kind;
        std::vector<std::optional<Transition>> after;  // first, second, third
    };
    const Transition zoom{TransitionKind::zoomThrough, 0.5};
    // The third clip comes in with a fade before each row.
    const Transition fade{TransitionKind::fade, 0.4};
    // Each kind brings its own length: 0.5 s, 0.35 s and 0.8 s in these rows. A new kind replaces
    // the third clip's fade of 0.4 s, and no kind at all removes it. Where the third clip is not a
    // target, its fade must survive.
    const Row rows[] = {
        {"three with the first", {first.id, second.id, third.id}, first.id,
         TransitionKind::zoomThrough, {std::nullopt, zoom, zoom}},
        {"the first alone", {first.id}, first.id, TransitionKind::glitch,
         {Transition{TransitionKind::glitch, 0.35}, std::nullopt, fade}},
        {"an overlay among them is left out", {second.id, logo.id}, second.id,
         TransitionKind::lightLeak, {std::nullopt, Transition{TransitionKind::lightLeak, 0.8}, fade}},
        {"none", {third.id}, third.id, std::nullopt, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        // The fade goes on a copy, so `third` stays plain and keeps the id that the rows select
        // by.
        Clip withFade = third;
        withFade.transition = fade;
        ProjectEditor& editor = openMontage({1080, 1920}, {first, second, withFade}, {logo});
        editor.setSelectedClips(row.selected);
        setClipTransitions(editor, resolveTransitionTargets(editor, row.shown), row.kind);
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Transition"}) << row.what;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(clipOf(editor, 0, i).transition, row.after[i]) << row.what << " clip " << i;
    }
    // Several selected, only the main track's first among them: no target, no entry.
    ProjectEditor& editor = openMontage({1080, 1920}, {first, second}, {logo});
    editor.setSelectedClips({first.id, logo.id});
    // The logo drops out because it is on an overlay track, and the first clip drops out because
    // it is not selected alone. Nothing remains.
    EXPECT_TRUE(resolveTransitionTargets(editor, first.id).empty());
    setClipTransitions(editor, resolveTransitionTargets(editor, first.id), TransitionKind::fade);
    EXPECT_TRUE(editor.getHistory().applied.empty());
    EXPECT_TRUE(isOnMainTrack(editor.getProject().timeline, second.id));
    EXPECT_FALSE(isOnMainTrack(editor.getProject().timeline, logo.id));
}

// An empty target set must leave the history alone, otherwise the user would get an undo step that
// changes nothing.
TEST_F(ClipInspectorEditsTest, BehindTheSubjectWithoutTargetsMakesNoEntry) {
    const Clip logo = testing::makeVideoClip(0, 2);
    ProjectEditor& editor = openMontage({1080, 1920}, {}, {logo});
    setBehindSubject(editor, {}, true, "Behind the subject");
    EXPECT_TRUE(editor.getHistory().applied.empty());
    setBehindSubject(editor, {logo.id}, true, "Behind the subject");
    setBehindSubject(editor, {logo.id}, false, "In front");
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Behind the subject", "In front"}));
    // Switching off clears the optional altogether, so the clip equals one that was never put
    // behind the subject.
    EXPECT_FALSE(clipOf(editor, 1, 0).behindSubject.has_value());
}

// The preset's place is the playhead's position as a share of the clip: 2 s into a 4 s clip is
// 0.5, and 0.2 s is 0.05. A curve set on several clips may then ask for more source than one of
// them has, which the refit corrects.
TEST_F(ClipInspectorEditsTest, SpeedPresetsFollowThePlayheadAndTheCurveFitsEverySelectedVideo) {
    const Asset longSource = addAsset(makeAsset(AssetKind::video, "long", 64, 48, 60));
    const Asset shortSource = addAsset(makeAsset(AssetKind::video, "short", 64, 48, 4.2));
    const Clip a = videoClip(longSource.id, 0, 4);
    const Clip b = videoClip(shortSource.id, 4, 4);
    ProjectEditor& editor = openMontage({1080, 1920}, {a, b});

    struct Row {
        double playhead;
        double place;
    };
    // Outside the clip: 0.55; at 0.05 of it: clamped by the preset to 0.1.
    for (const Row row : {Row{9, 0.55}, Row{0.2, 0.05}, Row{2, 0.5}}) {
        editor.setPlayhead(row.playhead);
        EXPECT_DOUBLE_EQ(findPresetPlace(a, row.playhead), row.place);
        applySpeedPreset(editor, a.id, "bullet");
        // The expected ramp is built from the unclamped place, so the limit is applied inside
        // `makePreset` and not by the caller.
        EXPECT_EQ(clipOf(editor, 0, 0).speedRamp, SpeedRamp::makePreset("bullet", row.place));
        EXPECT_EQ(editor.getUndoName(), "Speed ramp");
    }
    // Counted here so the checks below stay relative and don't depend on how many entries the
    // presets left.
    const std::size_t entries = editor.getHistory().applied.size();
    // An unknown preset name is ignored: no ramp and no entry.
    applySpeedPreset(editor, a.id, "wobble");
    EXPECT_EQ(editor.getHistory().applied.size(), entries);

    // A drag of the curve over both clips, one gesture; at its end only the short source's
    // ramp is slowed down, into the same entry.
    editor.setSelectedClips({a.id, b.id});
    // A flat curve at double speed, so a 4 s clip needs 8 s of source. The long source has 60 s
    // and the short one 4.2 s.
    const SpeedRamp fast{{{0, 2}, {1, 2}}, std::nullopt};
    setSelectedSpeedRampsLive(editor, {{{0, 1.5}, {1, 1.5}}, std::nullopt});
    setSelectedSpeedRampsLive(editor, fast);
    EXPECT_EQ(clipOf(editor, 0, 0).speedRamp, fast);
    // Has to run before the clock moves on: while the gesture is open the correction joins its
    // entry, so one undo takes back both the drag and the refit.
    refitSpeedRamps(editor, editor.getSelectedClips());
    clock.advanceSeconds(0.7);
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Speed curve");
    EXPECT_EQ(clipOf(editor, 0, 0).speedRamp, fast);
    const SpeedRamp& fitted = *clipOf(editor, 0, 1).speedRamp;
    // 4.2 s of source left for 8 s of need: × 4.2 / 8 × 0.995.
    EXPECT_NEAR(fitted.points[0].speed, 2 * 4.2 / 8 * 0.995, 1e-12);
    // The integral over the whole clip is its mean speed, and times 4 s it is the source used:
    // about 1.045 × 4 = 4.18 s, just inside 4.2 s thanks to the factor 0.995.
    EXPECT_LE(fitted.integrateSpeed(1) * 4, 4.2);
    // Nothing runs past its source now: no further entry.
    refitSpeedRamps(editor, editor.getSelectedClips());
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
}

// Live rows change the selected clips on video and sound tracks alike, but the depth and amount
// rows adjust a setting and never switch it on. The clips differ for that reason: `b` starts with
// both settings, the other two with neither.
TEST_F(ClipInspectorEditsTest, SoundRowsAreLiveOnTheSelectionAndSwitchesReachTheirTargets) {
    const Clip a = testing::makeVideoClip(0, 2);
    Clip b = testing::makeVideoClip(2, 2);
    b.duck = Duck{-12};
    b.voice = VoiceClean{0.5};
    Clip sound = makeContentClip(LayerContent::audio(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}}),
                                 0, 4, "Song");
    Project project = makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {a, b};
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {sound}));
    ProjectEditor& editor = open(std::move(project));
    editor.setSelectedClips({a.id, b.id, sound.id});

    // A drag on Volume, a pause of 0.7 s, and more: two entries "Volume".
    for (double v : {1.2, 1.5, 2.0}) setSelectedClipsVolumeLive(editor, v);
    clock.advanceSeconds(0.7);
    setSelectedClipsVolumeLive(editor, 0.5);
    clock.advanceSeconds(0.7);
    // The name alone does not join edits: the same row used again after the pause starts a second
    // entry.
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Volume", "Volume"}));
    EXPECT_EQ(clipOf(editor, 0, 0).volume, 0.5);
    EXPECT_EQ(clipOf(editor, 1, 0).volume, 0.5);

    // The flag picks the side: true sets the fade in, false the fade out.
    setSelectedClipsFadeLive(editor, true, 1.5);
    setSelectedClipsFadeLive(editor, false, 0.5);
    // By 7.6 stores −8 dB on the lowered clip only; Amount only on the cleaned one.
    setSelectedDuckDepthLive(editor, 7.6);
    setSelectedVoiceAmountLive(editor, 0.3);
    clock.advanceSeconds(0.7);
    // Four live edits of three sorts ran without a pause, so they share one entry, and that entry
    // keeps the name of the first.
    EXPECT_EQ(editor.getUndoName(), "Fade");
    EXPECT_EQ(clipOf(editor, 0, 1).duck, Duck{-8});
    // Clips without the setting stay without it; a depth drag must not start lowering a clip that
    // was never lowered.
    EXPECT_FALSE(clipOf(editor, 0, 0).duck);
    EXPECT_EQ(clipOf(editor, 0, 1).voice, VoiceClean{0.3});
    EXPECT_FALSE(clipOf(editor, 1, 0).voice);
    EXPECT_EQ(clipOf(editor, 1, 0).fadeIn, 1.5);
    EXPECT_EQ(clipOf(editor, 1, 0).fadeOut, 0.5);

    // A selection makes the switch act on all of it; with nothing selected, the shown clip is the
    // one target.
    EXPECT_EQ(resolveSoundSwitchTargets(editor, a.id), (std::set<Uuid>{a.id, b.id, sound.id}));
    editor.setSelectedClips({});
    EXPECT_EQ(resolveSoundSwitchTargets(editor, a.id), std::set<Uuid>{a.id});
}

// Lowering under voices needs a sound profile, which is loaded on another thread. The clip is
// deleted while that load is held back, so the finished analysis finds nothing to change and must
// not leave an entry.
TEST_F(ClipInspectorEditsTest, ASwitchWhoseClipWentDuringTheAnalysisMakesNoEntry) {
    Asset source = makeAsset(AssetKind::video, "talk", 64, 48, 30);
    source.hasAudio = true;
    addAsset(source);
    const Clip talk = videoClip(source.id, 0, 4);
    // Holds the loader back for as long as the test wants. The loader captures it by reference, so
    // background work has to be over before the test returns.
    std::mutex gate;
    ProjectEditor::setSoundLoader([&](const Uuid& id) -> std::optional<SoundProfile> {
        const std::lock_guard wait(gate);
        SoundProfile profile;
        profile.duration = 30;
        SoundProfiles::shared().storeProfile(profile, id);
        return profile;
    });
    ProjectEditor& editor = openMontage({1080, 1920}, {talk});
    // Locked before the switch is made, so the load can't finish ahead of the deletion, whatever
    // the threads' timing.
    gate.lock();
    editor.setLowerUnderVoices({talk.id}, Duck{-12});
    editor.setSelectedClips({talk.id});
    editor.deleteSelectedClips();
    gate.unlock();
    // Waits for the released load and what follows it. Checking the history earlier could pass
    // merely because the analysis had not come back yet.
    testing::drainBackgroundWork();
    // The loader is static and outlives this test, so it is reset; otherwise a later test would
    // call a lambda whose `gate` is gone.
    ProjectEditor::setSoundLoader({});
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Delete clip"});
}

// Two live steps of 1 s each take the first clip from 2 s to 4 s, and the second clip's start
// moves from 2 to 4 while the gesture is still open, not just at its end.
TEST_F(ClipInspectorEditsTest, EditSelectedClipsLiveIsOneGestureThatPacksTheMainTrack) {
    const Clip a = testing::makeVideoClip(0, 2);
    const Clip b = testing::makeVideoClip(2, 2);
    ProjectEditor& editor = openMontage({1080, 1920}, {a, b});
    editor.setSelectedClips({a.id});
    editor.editSelectedClipsLive("Longer", [](Clip& c) { c.duration += 1; });
    editor.editSelectedClipsLive("Longer", [](Clip& c) { c.duration += 1; });
    EXPECT_TRUE(editor.isGestureOpen());
    // The main track is laid end to end again: the second clip follows the longer first.
    EXPECT_EQ(clipOf(editor, 0, 0).duration, 4);
    EXPECT_EQ(clipOf(editor, 0, 1).start, 4);
    clock.advanceSeconds(0.7);
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Longer"});
}

}  // namespace
}  // namespace pelmora
