// The clip inspector's base and audio tabs on a real editor: formats, which parts show for
// which clip, the framing buttons and the scale held through a drag, the speed chips, presets,
// curve and summary, the transition in, and the sound rows and switches.

#include <gtest/gtest.h>

#include <mutex>

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "sound/SoundProfiles.h"
#include "state/MediaLibrary.h"
#include "support/ui/UiTest.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Switch.h"
#include "ui/montage/SpeedRampEditor.h"
#include "ui/montage/inspector/AudioEditor.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/BehindSubjectToggle.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/SpeedSection.h"
#include "ui/montage/inspector/SwitchRow.h"
#include "ui/montage/inspector/TransitionSection.h"

namespace pelmora {
namespace {

// Builds a clip with a small 50 × 50 frame at the origin. The framing test replaces that frame,
// since its results depend on the canvas and the starting shape; the other tests leave it as it
// is.
Clip editorClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{0, 0}, {50, 50}};
    return clip;
}

// A video clip showing the unit rectangle of its asset. The id need not belong to the library: the
// transition test passes random ids, as nothing it checks depends on the media.
Clip editorVideo(const Uuid& asset, double start, double duration) {
    return editorClip(LayerContent::video(MediaContent{asset, {{0, 0}, {1, 1}}}), start, duration, "Beach");
}

// Tests here add assets to the library, open clips on a timeline, show an inspector for a
// selection, then press its real widgets and read the result back from the project with clipOf.
// Expected values are thus checked in the model as well as on screen.
class InspectorEditorsTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
    }
    void TearDown() override {
        // The loader is static, so it would outlive the test that set it. The clean voice test's
        // lambda holds a reference to a mutex on that test's stack; replacing it with an empty
        // function before the base teardown drops that reference.
        ProjectEditor::setSoundLoader({});
        UiTest::TearDown();
    }
    // Registers an asset by its figures alone, with no media behind it. Whatever is not an image
    // counts as having sound, which lets one video asset serve as both a picture clip and an audio
    // clip.
    Asset addAsset(AssetKind kind, std::int64_t width, std::int64_t height, double duration = 0) {
        Asset asset = Asset::make(kind, "asset", "asset.bin");
        asset.pixelWidth = width;
        asset.pixelHeight = height;
        asset.duration = duration;
        asset.hasAudio = kind != AssetKind::image;
        // The library takes its list as a whole, so the current one is copied, extended and set
        // back. Setting just the new asset would drop those added earlier in the same test.
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        return asset;
    }
    // Lays the clips out as main track first, then overlay, then audio, and the tests index the
    // tracks in that order: 0 is main, 1 the overlay when there is one. The edit goes in without
    // undo, because several tests compare the whole list of applied steps and expect to find their
    // own actions alone.
    ProjectEditor& openClips(Size canvas, std::vector<Clip> main, std::vector<Clip> overlay = {},
                             std::vector<Clip> audio = {}) {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", canvas, "rectangle.portrait", false};
            p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = std::move(main);
            auto add = [&](TrackKind kind, std::vector<Clip> clips) {
                // An empty list adds no track, so the audio track moves up to index 1 when there
                // is no overlay.
                if (clips.empty()) return;
                Track track;
                track.kind = kind;
                track.clips = std::move(clips);
                p.timeline.tracks.push_back(track);
            };
            add(TrackKind::overlay, std::move(overlay));
            add(TrackKind::audio, std::move(audio));
        });
        settle();
        return editor;
    }
    // The inspector showing the selection on the tab.
    ClipInspector& inspect(ProjectEditor& editor, std::set<Uuid> selection, const std::string& tab = "base") {
        editor.setClipInspectorTab(tab);
        // The inspector is on screen before the selection is made, so the clip reaches it as a
        // change to a live widget rather than as its starting state.
        auto& made = show(make<ClipInspector>(editor), QSize(300, 1400));
        editor.setSelectedClips(std::move(selection));
        settle();
        return made;
    }
    // Gives the current tab as a BaseEditor and records a failure when it is something else, as it
    // is for a sound. Tests ask again after changing the selection instead of keeping the earlier
    // reference.
    static BaseEditor& baseOf(ClipInspector& inspector) {
        auto* base = qobject_cast<BaseEditor*>(inspector.currentEditor());
        EXPECT_TRUE(base);
        return *base;
    }
    static AudioEditor& audioOf(ClipInspector& inspector) {
        auto* audio = qobject_cast<AudioEditor*>(inspector.currentEditor());
        EXPECT_TRUE(audio);
        return *audio;
    }
    // Returns a reference into the live project, with no bounds check. Where a value has to
    // survive later edits the tests copy it, as with the fitted clip in the speed test.
    static const Clip& clipOf(const ProjectEditor& editor, std::size_t track, std::size_t index) {
        return editor.getProject().timeline.tracks[track].clips[index];
    }
    // A drag of a row's slider through the positions (0 … 10000), the thumb held throughout.
    static void dragSlider(SliderRow& row, std::initializer_list<int> positions) {
        QSlider* slider = row.slider();
        // With the slider marked as down, QSlider reports each new position as a move by the user.
        // Without it the positions would arrive as plain value changes and there would be no drag
        // to hold or release.
        slider->setSliderDown(true);
        for (int position : positions) {
            slider->setSliderPosition(position);
            settle();
        }
        // Marks the release, which ends the drag. Positions sent within one call therefore belong
        // to one gesture, and two calls make two.
        slider->setSliderDown(false);
        settle();
    }
    // Clicks the middle of a button that must be visible, so a hidden part cannot be pressed by
    // mistake. ASSERT_TRUE returns from this helper alone: after a failed press the calling test
    // still runs its own checks.
    static void press(QAbstractButton* button) {
        ASSERT_TRUE(button && button->isVisible());
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }
};

TEST(InspectorFormats, WholeNumbersPercentagesSecondsAndDecibels) {
    struct Row {
        std::string shown;
        std::string expected;
    };
    // The two percent formats differ. formatWholePercent drops the fraction, so 0.999 reads 99 %,
    // yet 0.29 must read 29 % although 0.29 × 100 falls just under 29 in a double.
    // AudioEditor::formatPercent rounds, so 0.005 becomes 1 %. Degrees are cut towards zero, with
    // no minus sign left on -0.4. The tie 2.25 s goes to the even digit, 2.2, as printf does it.
    const Row rows[] = {
        {BaseEditor::formatWholePercent(0.999), "99 %"},  {BaseEditor::formatWholePercent(0.29), "29 %"},
        {BaseEditor::formatWholePercent(3), "300 %"},     {BaseEditor::formatWholePercent(0.1), "10 %"},
        {BaseEditor::formatDegrees(-45.7), "-45°"},       {BaseEditor::formatDegrees(-0.4), "0°"},
        {BaseEditor::formatDegrees(179.99), "179°"},      {AudioEditor::formatPercent(0), "0 %"},
        {AudioEditor::formatPercent(4), "400 %"},         {AudioEditor::formatPercent(0.2), "20 %"},
        {AudioEditor::formatPercent(0.005), "1 %"},       {AudioEditor::formatSeconds(5), "5.0 s"},
        {AudioEditor::formatSeconds(0), "0.0 s"},         {AudioEditor::formatSeconds(0.5), "0.5 s"},
        {AudioEditor::formatDecibels(12), "12 dB"},       {AudioEditor::formatDecibels(7.5), "8 dB"},
        {ClipInspector::formatPercent(0.5), "50 %"},      {ClipInspector::formatSeconds(2.25), "2.2 s"},
        {SpeedSection::speedTitle(0.5).toStdString(), "×0.5"}, {SpeedSection::speedTitle(1).toStdString(), "×1"},
        {SpeedSection::speedTitle(1.5).toStdString(), "×1.5"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.shown, row.expected);
}

TEST_F(InspectorEditorsTest, WhichPartsShowForWhichClip) {
    const Asset source = addAsset(AssetKind::video, 64, 48, 30);
    const Clip mainVideo = editorVideo(source.id, 0, 2);
    const Clip overlayVideo = editorVideo(source.id, 1, 2);
    const Clip title = editorClip(LayerContent::text(TextContent{"Hi", TextStyle{}}), 0, 2, "Hi");
    const Clip song = editorClip(LayerContent::audio(MediaContent{source.id, {{0, 0}, {1, 1}}}), 0, 2, "Song");
    struct Row {
        const char* what;
        Clip clip;
        bool kenBurns, behind, speed, transition;
    };
    // Each row's clip is a copy of one placed on the timeline below, and copies keep the id, so
    // row.clip.id selects the placed clip.
    const Row rows[] = {
        {"main-track video", mainVideo, true, false, true, true},
        {"overlay video", overlayVideo, true, true, true, false},
        {"title on an overlay", title, false, true, false, false},
    };
    for (const Row& row : rows) {
        // The same timeline is opened again for each row, so what an earlier selection showed or
        // hid cannot carry over into the next one.
        ProjectEditor& editor = openClips({1080, 1920}, {mainVideo}, {overlayVideo, title}, {song});
        ClipInspector& inspector = inspect(editor, {row.clip.id});
        BaseEditor& base = baseOf(inspector);
        EXPECT_EQ(base.kenBurnsBox()->isVisible(), row.kenBurns) << row.what;
        EXPECT_EQ(base.behindSubject()->isVisible(), row.behind) << row.what;
        // A clip without a speed may have no speed section at all, so the pointer is tested before
        // its visibility. A missing section and a hidden one both count as not shown.
        EXPECT_EQ(base.speedSection() && base.speedSection()->isVisible(), row.speed) << row.what;
        EXPECT_EQ(base.transitionSection()->isVisible(), row.transition) << row.what;
    }
    // A sound never passes behind the subject, and its one tab is Audio.
    ProjectEditor& editor = openClips({1080, 1920}, {mainVideo}, {}, {song});
    // Asked of the static rule directly, because a sound gets no BaseEditor whose toggle could be
    // looked at.
    EXPECT_FALSE(BaseEditor::showsBehindSubject(editor, song));
    // The tab asked for here is the default "base", and the audio editor has to come up all the
    // same.
    ClipInspector& inspector = inspect(editor, {song.id});
    EXPECT_TRUE(qobject_cast<AudioEditor*>(inspector.currentEditor()));
    // The detach button does not exist for a sound, rather than being hidden: there is no picture
    // to take it from.
    EXPECT_FALSE(audioOf(inspector).detachButton());
}

TEST_F(InspectorEditorsTest, FramingButtonsAndTheHeldScale) {
    // Twice as wide as high on a square canvas, so fitting and filling give different frames. A
    // square picture could not tell the two buttons apart.
    const Asset wide = addAsset(AssetKind::image, 200, 100);
    Clip photo = editorClip(LayerContent::image(ImageContent{wide.id}), 0, 2, "Photo");
    photo.layer.frame = {{10, 10}, {20, 20}};
    Clip red = editorClip(LayerContent::color(Fill::color({1, 0, 0, 1})), 0, 2, "Red");
    red.layer.frame = {{20, 20}, {40, 20}};
    ProjectEditor& editor = openClips({100, 100}, {photo}, {red});
    ClipInspector& inspector = inspect(editor, {photo.id});
    BaseEditor& base = baseOf(inspector);
    press(base.fitButton());
    // Fitting scales 200 × 100 by the smaller ratio, 100 / 200 = 0.5, to 100 × 50, and centring
    // leaves 25 above and below. The photo's earlier frame plays no part.
    EXPECT_EQ(clipOf(editor, 0, 0).layer.frame, (Rect{{0, 25}, {100, 50}}));
    press(base.fillButton());
    // Filling takes the larger ratio, 100 / 100 = 1, so the frame is 200 × 100 and the extra width
    // hangs over by 50 on each side.
    EXPECT_EQ(clipOf(editor, 0, 0).layer.frame, (Rect{{-50, 0}, {200, 100}}));
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Fit", "Fill"}));
    // Scale 1 is the picture fitted to the canvas (it differs in shape): filled, it reads 200.
    EXPECT_EQ(base.scaleRow()->valueLabel()->text(), "200 %");

    // A colour's base is its frame when the drag starts, held to the release: 155 % then
    // 184 % then 68 % ends at 0.68 of the starting frame, about its centre.
    editor.setSelectedClips({red.id});
    settle();
    BaseEditor& colour = baseOf(inspector);
    EXPECT_EQ(colour.scaleRow()->valueLabel()->text(), "100 %");
    QSlider* slider = colour.scaleRow()->slider();
    // Held by hand instead of through dragSlider, since the checks below have to run while the
    // thumb is still down.
    slider->setSliderDown(true);
    for (int position : {5000, 6000, 2000}) {  // 0.1 + 2.9 × position / 10000
        slider->setSliderPosition(position);
        settle();
        ASSERT_TRUE(colour.scaleGesture());
    }
    // 0.68 of the 40 × 20 starting frame is 27.2 × 13.6, about the centre (40, 30). Were each move
    // to scale the frame left by the one before, the factors would multiply, 1.55 × 1.84 × 0.68 ≈
    // 1.94, and the width would end near 77.6.
    const Rect during = clipOf(editor, 1, 0).layer.frame;
    EXPECT_NEAR(during.width(), 27.2, 1e-9);
    EXPECT_NEAR(during.height(), 13.6, 1e-9);
    EXPECT_NEAR(during.midX(), 40, 1e-9);
    EXPECT_NEAR(during.midY(), 30, 1e-9);
    EXPECT_EQ(colour.scaleRow()->valueLabel()->text(), "68 %");
    slider->setSliderDown(false);
    settle();
    EXPECT_FALSE(colour.scaleGesture());
    // At rest the colour reads 100 % again: its frame is its own base.
    EXPECT_EQ(colour.scaleRow()->valueLabel()->text(), "100 %");
    // Lets the pause pass that closes a run of edits, so the three slider moves stand in the
    // history as one finished "Scale" before the next change.
    advance(0.7);

    // Blend and Ken Burns, committed on the selection.
    colour.blendPicker()->activated(2);
    colour.blendPicker()->setCurrentIndex(2);
    EXPECT_EQ(clipOf(editor, 1, 0).layer.blend, BlendMode::multiply);
    press(colour.kenBurnsBox());
    EXPECT_TRUE(clipOf(editor, 1, 0).kenBurns);
    advance(0.7);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Fit", "Fill", "Scale", "Blend", "Ken Burns"}));
}

TEST_F(InspectorEditorsTest, SpeedChipsPresetsCurveAndSummary) {
    // The two sources differ in length on purpose: 60 s leaves a 6 s clip room for any ramp used
    // here, while 3 s is less than the velocity ramp asks for.
    const Asset longSource = addAsset(AssetKind::video, 64, 48, 60);
    const Asset shortSource = addAsset(AssetKind::video, 64, 48, 3);
    Clip beach = editorVideo(longSource.id, 0, 6);
    Clip shortClip = editorVideo(shortSource.id, 6, 6);
    ProjectEditor& editor = openClips({1080, 1920}, {beach, shortClip});
    ClipInspector& inspector = inspect(editor, {beach.id});
    // Looks the section up at each use, because the selection changes in the middle of the test
    // and a kept reference could belong to the earlier clip.
    auto speed = [&]() -> SpeedSection& { return *baseOf(inspector).speedSection(); };
    auto lit = [&](const std::vector<Chip*>& chips) {
        std::vector<bool> on;
        for (Chip* chip : chips) on.push_back(chip->isSelected());
        return on;
    };
    struct Row {
        double speed;
        std::optional<SpeedRamp> ramp;
        std::vector<bool> chips;
    };
    // A chip lights for a speed within a small distance of its own: 1.005 still counts as ×1, 1.01
    // does not. With a ramp no chip lights, even though the constant speed stored beside it is 1.
    const Row rows[] = {
        {1.005, std::nullopt, {false, true, false, false, false}},
        {1.01, std::nullopt, {false, false, false, false, false}},
        {2, std::nullopt, {false, false, false, true, false}},
        {1, SpeedRamp::makePreset("punch", 0.5), {false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        // The clip is changed behind the inspector's back, so the chips have to follow the project
        // and not just their own presses.
        editor.applyWithoutUndo([&](Project& p) {
            p.timeline.tracks.mutableAt(0).clips.edit(0, [&](Clip& c) {
                c.speed = row.speed;
                c.speedRamp = row.ramp;
            });
        });
        settle();
        EXPECT_EQ(lit(speed().speedChips()), row.chips) << row.speed;
        EXPECT_EQ(speed().rampEditor()->isVisible(), row.ramp.has_value());
        // The fifth preset chip is the "punch" one, so it lights in the last row and stays dark in
        // the three rows without a ramp.
        EXPECT_EQ(speed().presetChips()[4]->isSelected(), row.ramp.has_value());
    }
    EXPECT_EQ(speed().presetRow()->toolTip().toStdString(), SpeedSection::presetHelp);

    // ×3 on the ramped clip: the ramp goes and a constant speed comes.
    press(speed().speedChips()[4]);
    EXPECT_FALSE(clipOf(editor, 0, 0).speedRamp);
    EXPECT_EQ(clipOf(editor, 0, 0).speed, 3);
    EXPECT_EQ(editor.getUndoName(), "Speed");

    // "Bullet time" with the playhead past the clip: the slow moment at 0.55.
    editor.setPlayhead(50);
    settle();
    press(speed().presetChips()[3]);
    EXPECT_EQ(clipOf(editor, 0, 0).speedRamp, SpeedRamp::makePreset("bullet", 0.55));
    EXPECT_EQ(editor.getUndoName(), "Speed ramp");
    EXPECT_TRUE(speed().rampEditor()->isVisible());

    // On a source too short for the ramp: slowed to end at 0.995 of what is left.
    editor.setSelectedClips({shortClip.id});
    settle();
    press(speed().presetChips()[0]);
    const Clip fitted = clipOf(editor, 0, 1);
    // The playhead is still at 50, past this clip as well, so the expected preset is again the one
    // made for 0.55.
    const SpeedRamp velocity = *SpeedRamp::makePreset("velocity", 0.55);
    // The integral of the speed over the whole clip, times its length, is the source time the
    // unslowed ramp would use.
    const double need = velocity.integrateSpeed(1) * fitted.duration;
    // Guards the check below: if the ramp fitted into 3 s there would be nothing to slow down, and
    // the expected factor 3 / need × 0.995 would not apply.
    ASSERT_GT(need, 3);
    EXPECT_NEAR(fitted.speedRamp->points[0].speed, velocity.points[0].speed * 3 / need * 0.995, 1e-9);

    // The summary: a 6 s clip whose ramp averages 2× plays 12 s of source.
    editor.applyWithoutUndo([&](Project& p) {
        p.timeline.tracks.mutableAt(0).clips.edit(1, [&](Clip& c) {
            c.duration = 6;
            // Written straight into the project, so the ramp is not slowed to fit the 3 s source.
            // The summary counts the clip's length and ramp alone: 2 × 6 = 12.
            c.speedRamp = SpeedRamp{{{0, 2}, {1, 2}}, std::nullopt};
        });
    });
    settle();
    EXPECT_EQ(SpeedSection::makeSummary(clipOf(editor, 0, 1)), "Plays 12.0 s of it in 6.0 s");
    EXPECT_NE(speed().rampEditor()->readout().indexOf("Plays 12.0 s of it in 6.0 s"), -1);
}

TEST_F(InspectorEditorsTest, TransitionChipsReachTheirTargets) {
    const Clip a = editorVideo(Uuid::random(), 0, 2);
    const Clip b = editorVideo(Uuid::random(), 2, 2);
    const Clip c = editorVideo(Uuid::random(), 4, 2);
    ProjectEditor& editor = openClips({1080, 1920}, {a, b, c});
    ClipInspector& inspector = inspect(editor, {a.id, b.id, c.id});
    TransitionSection& section = *baseOf(inspector).transitionSection();
    // The order of the chips matters to this test: 0 stands for no transition, 9 is "Zoom through"
    // and 12 the glitch.
    ASSERT_EQ(section.chips().size(), 18u);
    EXPECT_EQ(section.chips()[9]->text(), "Zoom through");
    EXPECT_TRUE(section.chips()[0]->isSelected());
    press(section.chips()[9]);
    // One press on three selected clips is a single undo step, although two of them change.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Transition"});
    // In a selection of several clips the one that opens the track is passed over, and the two
    // that follow another clip receive the transition.
    EXPECT_FALSE(clipOf(editor, 0, 0).transition);
    EXPECT_EQ(clipOf(editor, 0, 1).transition, (Transition{TransitionKind::zoomThrough, 0.5}));
    EXPECT_EQ(clipOf(editor, 0, 2).transition, (Transition{TransitionKind::zoomThrough, 0.5}));
    // The first clip alone takes one.
    editor.setSelectedClips({a.id});
    settle();
    TransitionSection& single = *baseOf(inspector).transitionSection();
    press(single.chips()[12]);
    // The length comes with the kind: 0.35 for the glitch against 0.5 for the zoom.
    EXPECT_EQ(clipOf(editor, 0, 0).transition, (Transition{TransitionKind::glitch, 0.35}));
    EXPECT_TRUE(single.chips()[12]->isSelected());
    EXPECT_FALSE(single.chips()[0]->isSelected());
}

TEST_F(InspectorEditorsTest, SoundRowsReachTheSelectionAndChipsTheInspectedClip) {
    const Asset source = addAsset(AssetKind::video, 64, 48, 30);
    const Clip first = editorVideo(source.id, 0, 4);
    const Clip second = editorVideo(source.id, 4, 4);
    Clip song = editorClip(LayerContent::audio(MediaContent{source.id, {{0, 0}, {1, 1}}}), 0, 8, "Song");
    // With a profile already stored for the source, the Lower switch has nothing to wait for and
    // the clips can be checked right after the press. The clean voice test covers the waiting.
    SoundProfiles::shared().storeProfile(SoundProfile{}, source.id);
    ProjectEditor& editor = openClips({1080, 1920}, {first, second}, {}, {song});
    // Two videos and a sound: not one kind, nothing inspected; the two videos are.
    // No captions panel to open yet (the montage installs it with its side panels).
    AudioEditor::captionsPanelShown() = {};
    editor.setClipInspectorTab("audio");
    ClipInspector& inspector = show(make<ClipInspector>(editor), QSize(300, 1400));
    editor.setSelectedClips({first.id, second.id, song.id});
    settle();
    // A mixed selection leaves the inspector with no current editor, so the pointer is null and
    // not an empty tab.
    EXPECT_FALSE(inspector.currentEditor());
    editor.setSelectedClips({first.id, second.id});
    settle();
    AudioEditor& audio = audioOf(inspector);
    ASSERT_TRUE(audio.detachButton());
    EXPECT_FALSE(audio.captionsButton()->isVisible());

    // A drag on Volume: one "Volume"; after a 0.7 s pause, another.
    dragSlider(*audio.volumeRow(), {3000, 5000});
    advance(0.7);
    dragSlider(*audio.volumeRow(), {10000});
    advance(0.7);
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Volume", "Volume"}));
    // The top of the slider is a volume of 4, and the drag writes it to both selected videos,
    // unlike the speed chip further down.
    EXPECT_EQ(clipOf(editor, 0, 0).volume, 4);
    EXPECT_EQ(clipOf(editor, 0, 1).volume, 4);
    EXPECT_EQ(audio.volumeRow()->valueLabel()->text(), "400 %");

    // ×2 on the inspected clip only.
    press(audio.speedChips()[3]);
    EXPECT_EQ(clipOf(editor, 0, 0).speed, 2);
    EXPECT_EQ(clipOf(editor, 0, 1).speed, 1);
    EXPECT_TRUE(audio.speedChips()[3]->isSelected());

    // Lowering: on at −12 for both; By appears at 12 dB; 7.6 stores −8.
    EXPECT_FALSE(audio.byRow()->isVisible());
    press(audio.lowerSwitch()->control());
    // The clip stores the lowering as a negative gain, while the row shows its size without the
    // sign: -12 reads "12 dB".
    EXPECT_EQ(clipOf(editor, 0, 0).duck, Duck{-12});
    EXPECT_EQ(clipOf(editor, 0, 1).duck, Duck{-12});
    EXPECT_TRUE(audio.lowerSwitch()->isOn());
    ASSERT_TRUE(audio.byRow()->isVisible());
    EXPECT_EQ(audio.byRow()->valueLabel()->text(), "12 dB");
    // The position falls between two whole decibels, which shows that the stored value is rounded,
    // 7.599 to 8, and not just the label.
    dragSlider(*audio.byRow(), {2190});  // 7.599 dB
    advance(0.7);
    EXPECT_EQ(clipOf(editor, 0, 1).duck, Duck{-8});
    EXPECT_EQ(audio.byRow()->valueLabel()->text(), "8 dB");
    EXPECT_EQ(editor.getUndoName(), "Lower under voices");
    // Switching off is an undo step with its own name, and it hides the By row again.
    press(audio.lowerSwitch()->control());
    EXPECT_EQ(editor.getUndoName(), "Keep level");
    EXPECT_FALSE(audio.byRow()->isVisible());

    // Fades read with one decimal; a reset double click drops a fade to 0.0 s.
    dragSlider(*audio.fadeInRow(), {10000});
    EXPECT_EQ(audio.fadeInRow()->valueLabel()->text(), "5.0 s");
    audio.fadeInRow()->reset();
    settle();
    EXPECT_EQ(audio.fadeInRow()->valueLabel()->text(), "0.0 s");
    EXPECT_EQ(clipOf(editor, 0, 1).fadeIn, 0);

    // Detach: the inspected video's sound on a track of its own.
    advance(0.7);
    press(audio.detachButton());
    EXPECT_EQ(editor.getUndoName(), "Detach audio");

    // Auto captions shows once a captions panel can be opened, and opens it.
    AudioEditor::captionsPanelShown() = [] { return true; };
    // Setting the hook notifies no widget, so the playhead is moved to give the tab a change on
    // which to look at it again.
    editor.setPlayhead(1);
    settle();
    press(audio.captionsButton());
    EXPECT_EQ(editor.getMontagePanel(), MontagePanel::captions);
    // The hook is static and would otherwise carry the panel over into later tests.
    AudioEditor::captionsPanelShown() = {};
}

TEST_F(InspectorEditorsTest, CleanVoiceMovesOnlyWhenTheAnalysisEnds) {
    const Asset source = addAsset(AssetKind::video, 64, 48, 30);
    const Clip talk = editorVideo(source.id, 0, 4);
    const Clip other = editorVideo(source.id, 4, 4);
    std::mutex gate;
    // The loader runs in the background and blocks on the mutex, so the test decides when an
    // analysis may end: it cannot finish while the gate is locked here.
    ProjectEditor::setSoundLoader([&](const Uuid& id) -> std::optional<SoundProfile> {
        const std::lock_guard wait(gate);
        SoundProfile profile;
        profile.duration = 30;
        SoundProfiles::shared().storeProfile(profile, id);
        return profile;
    });
    ProjectEditor& editor = openClips({1080, 1920}, {talk, other});
    ClipInspector& inspector = inspect(editor, {talk.id}, "audio");
    AudioEditor& audio = audioOf(inspector);

    // Locked before the press; otherwise the analysis could end first and the checks that the
    // switch is still off would depend on timing.
    gate.lock();
    press(audio.cleanSwitch()->control());
    // Listening: the switch still shows the clip as it is.
    EXPECT_FALSE(audio.cleanSwitch()->isOn());
    EXPECT_FALSE(audio.amountRow()->isVisible());
    gate.unlock();
    // Waits for the loader to return, after which settle lets its result reach the clip and the
    // switch.
    testing::drainBackgroundWork();
    settle();
    EXPECT_TRUE(audio.cleanSwitch()->isOn());
    EXPECT_TRUE(audio.amountRow()->isVisible());
    EXPECT_EQ(audio.amountRow()->valueLabel()->text(), "100 %");
    EXPECT_EQ(editor.getUndoName(), "Clean voice");

    // Switched for one clip, then another shown before the analysis ends: the other's switch
    // stays off.
    try {
        // The first analysis left a profile for this source. It is forgotten so that the next
        // switch has to run the loader again; a file error while doing so does not end the test.
        SoundProfiles::shared().forgetProfile(source.id);
    } catch (const std::filesystem::filesystem_error&) {
    }
    gate.lock();
    press(audio.lowerSwitch()->control());
    editor.setSelectedClips({other.id});
    settle();
    AudioEditor& otherAudio = audioOf(inspector);
    gate.unlock();
    // The loader uses the mutex and must be done with it before the test returns and the mutex is
    // destroyed.
    testing::drainBackgroundWork();
    settle();
    EXPECT_FALSE(otherAudio.lowerSwitch()->isOn());
    // The result goes to the clip the switch was pressed for, although another one is inspected by
    // now.
    EXPECT_EQ(clipOf(editor, 0, 0).duck, Duck{-12});
}

}  // namespace
}  // namespace pelmora
