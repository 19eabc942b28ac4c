// The voice-over recorder of an open editor, fed a tone through its input on the manual clock:
// short recordings thrown away, the clip placed where recording began, the elapsed time, the
// player's mute and playback, toggles during a start, and the failures the user is told of.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/VoiceRecorder.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/MediaReadback.h"
#include "support/ToneInput.h"
#include "video/MontagePlayer.h"
#include "editor/LastingToasts.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// Tests that drive the voice-over recorder with a made-up input in place of the microphone. The
// fixture and the inputs share one state object, through which a test feeds sound, makes a start
// fail and counts starts and stops. Time moves when a test advances the manual clock, and feeding
// sound is a separate step, so a recording usually needs both. Starting and saving finish later,
// so the tests toggle, pump the event loop until the recorder has settled or a toast appears, and
// then check the recorder, the player, the timeline, the library and the temporary folder.
class VoiceRecorderTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The player keeps time on the manual clock: no sound device.
        setenv("PULSE_SERVER", "unix:/nonexistent-recorder-test", 1);
    }
    void TearDown() override {
        // The player is shut down while its editor still exists. The check for an editor is needed
        // because one test closes it itself.
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        EditorTest::TearDown();
    }

    // A 40 x 40 montage at 10 fps; with a clip, a 20 s colour clip on the main track.
    ProjectEditor& openMontage(bool withClip) {
        Project project = makeProject("Voice");
        project.format.size = {40, 40};
        project.timeline.fps = 10;
        if (withClip) {
            Clip clip = makeClip(0, 20);
            clip.layer.content = LayerContent::color(Fill::color(RGBA{0, 0, 1, 1}));
            clip.layer.frame = {{0, 0}, {40, 40}};
            project.timeline.tracks.mutableAt(0).clips = {clip};
        }
        ProjectEditor& editor = open(project);
        // Set before the first toggle, so the recorder doesn't open a real microphone. The lambda
        // holds its own reference to the shared state, and the inputs it makes all report to the
        // same counters.
        VoiceRecorder::of(editor).setInputMaker(
            [tone = tone] { return std::make_unique<ToneInput>(tone); });
        MontagePlayer& player = editor.getPlayer();
        player.attach(editor);
        // Waits until the player has built the current revision, so that a seek or playback in a
        // test acts on the finished montage.
        EXPECT_TRUE(runEventsUntil([&] {
            return player.builtRevision() == editor.getRevision() && !player.isRebuildPending();
        }));
        return editor;
    }

    // Toggles and waits for the start to end, one way or the other.
    static void toggleAndSettle(ProjectEditor& editor) {
        VoiceRecorder& recorder = VoiceRecorder::of(editor);
        recorder.toggle(editor);
        // The start also ends when it fails, so this doesn't mean that recording runs; callers
        // check that themselves.
        EXPECT_TRUE(runEventsUntil([&] { return !recorder.isStarting(); }));
    }

    std::vector<fs::path> leftInTemporary() const {
        std::vector<fs::path> files;
        // Recordings and their part files; other fixtures keep folders of their own here.
        for (const auto& entry : fs::directory_iterator(temporary))
            if (entry.path().filename().string().find("voice") != std::string::npos)
                files.push_back(entry.path());
        return files;
    }

    // Gathers copies of the clips from the audio tracks, whichever track the recorder chose or
    // added.
    std::vector<Clip> audioClips(const ProjectEditor& editor) const {
        std::vector<Clip> clips;
        for (const Track& track : editor.getProject().timeline.tracks)
            if (track.kind == TrackKind::audio)
                for (const Clip& clip : track.clips) clips.push_back(clip);
        return clips;
    }

    // Made before it is named the temporary folder: the fixture's set-up already uses it.
    static fs::path made(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
    }
    // Has to be declared before tmpdir, which reads it: members are initialised in the order of
    // their declaration.
    fs::path temporary = made(scratch / "tmp");
    ScopedEnvironment tmpdir{"TMPDIR", temporary.string()};
    // Shared, as the recorder owns the inputs it makes while the test goes on reading and feeding
    // this state.
    std::shared_ptr<ToneInput::Shared> tone = std::make_shared<ToneInput::Shared>();
};

TEST_F(VoiceRecorderTest, RecordingsOfAtMostAThirdOfASecondLeaveNothing) {
    ProjectEditor& editor = openMontage(false);
    VoiceRecorder& recorder = VoiceRecorder::of(editor);
    const std::size_t assets = app->getLibrary().assets().size();
    // Both lengths are below a third of a second, 0.3 only just. The second round also shows that
    // the recorder can start again after a recording was thrown away.
    for (const double seconds : {0.2, 0.3}) {
        SCOPED_TRACE(seconds);
        toggleAndSettle(editor);
        ASSERT_TRUE(recorder.readIsRecording());
        EXPECT_FALSE(editor.getIsPlaying());  // an empty timeline is not played
        EXPECT_TRUE(editor.getPlayer().isMuted());
        // Sound and clock advance by the same length, so the recording is short by either measure.
        ToneInput::feed(*tone, seconds);
        clock.advanceSeconds(seconds);
        recorder.toggle(editor);
        EXPECT_FALSE(recorder.readIsRecording());
        EXPECT_FALSE(editor.getPlayer().isMuted());
        // The file may be removed in the background, so that work has to finish before the folder
        // is looked at.
        drainBackgroundWork();
        EXPECT_TRUE(leftInTemporary().empty());
    }
    EXPECT_EQ(app->getLibrary().assets().size(), assets);
    EXPECT_TRUE(audioClips(editor).empty());
    EXPECT_FALSE(app->getToast());
}

TEST_F(VoiceRecorderTest, TheClipGoesWhereRecordingBegan) {
    ProjectEditor& editor = openMontage(true);
    VoiceRecorder& recorder = VoiceRecorder::of(editor);
    MontagePlayer& player = editor.getPlayer();
    // A position inside the 20 s clip, with room for the 2 s recording, which ends at 14.5.
    player.seek(12.5);
    EXPECT_EQ(recorder.readElapsed(), 0);

    toggleAndSettle(editor);
    ASSERT_TRUE(recorder.readIsRecording());
    EXPECT_DOUBLE_EQ(recorder.getStartTime(), 12.5);
    EXPECT_TRUE(player.isMuted());
    EXPECT_TRUE(editor.getIsPlaying());
    // Twenty steps of 0.1 s make the 2 s expected below; the elapsed time and the mute are checked
    // after each, and the small tolerance takes up the rounding of the added steps.
    for (int step = 1; step <= 20; ++step) {
        ToneInput::feed(*tone, 0.1);
        clock.advanceSeconds(0.1);
        ASSERT_NEAR(recorder.readElapsed(), 0.1 * step, 1e-9) << step;
        ASSERT_TRUE(player.isMuted());
    }
    // Moves the playhead away before the stop: a clip placed at the current position would start
    // at 3 instead of 12.5.
    player.seek(3);
    recorder.toggle(editor);
    EXPECT_FALSE(recorder.readIsRecording());
    EXPECT_FALSE(player.isMuted());
    EXPECT_FALSE(editor.getIsPlaying());
    // The clock runs on after the stop, so an elapsed time still being counted would read 2.5.
    clock.advanceSeconds(0.5);
    EXPECT_NEAR(recorder.readElapsed(), 2.0, 1e-9);  // kept after the stop

    // The file is finished and added after the toggle has returned; the toast marks the end of
    // that work.
    ASSERT_TRUE(runEventsUntil([&] { return app->getToast().has_value(); }));
    EXPECT_EQ(app->getToast()->message, "Voice-over added · 2 s");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    // The library lists the newest asset first.
    const Asset asset = app->getLibrary().assets().front();
    EXPECT_TRUE(asset.name.starts_with("Voice-over ")) << asset.name;
    EXPECT_GT(asset.name.size(), std::string("Voice-over ").size());
    EXPECT_EQ(asset.kind, AssetKind::audio);
    EXPECT_EQ(asset.origin, AssetOrigin::recording());
    const std::vector<Clip> clips = audioClips(editor);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0].start, 12.5);
    // The margin leaves room for whole AAC frames: 1024 samples at 48 kHz are about 21 ms.
    EXPECT_NEAR(clips[0].duration, 2.0, 0.05);
    EXPECT_TRUE(leftInTemporary().empty());  // moved into the library

    const fs::path file = *AssetFiles::makeAssetURL(asset);
    const auto readback = readMedia(file);
    const auto* audio = readback.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);
    const std::vector<float> stereo = decodeSound(file);
    // The decoded sound is interleaved stereo although the file is mono, hence the 2. The range
    // from 4800 to 91200 is 0.1 s to 1.9 s, which leaves out the edges of the recording, and the
    // pitch may be off by 8.8 Hz.
    EXPECT_NEAR(risingCrossingFrequency(stereo, 48000, 2, 4800, 91200), 440, 440 * 0.02);
}

TEST_F(VoiceRecorderTest, ATogglePressedWhileStartingIsIgnored) {
    ProjectEditor& editor = openMontage(false);
    VoiceRecorder& recorder = VoiceRecorder::of(editor);
    recorder.toggle(editor);
    EXPECT_TRUE(recorder.isStarting());
    // Pressed before the event loop has run again, so the first start is still pending.
    recorder.toggle(editor);
    ASSERT_TRUE(runEventsUntil([&] { return !recorder.isStarting(); }));
    drainBackgroundWork();
    EXPECT_TRUE(recorder.readIsRecording());
    // One input made and started: the second press neither began another recording nor, as checked
    // above, stopped the first.
    EXPECT_EQ(tone->made, 1);
    EXPECT_EQ(tone->started, 1);
    // The test doesn't move the clock here, so the 1 s in the toast has to come from the sound
    // that was fed.
    ToneInput::feed(*tone, 1);
    recorder.toggle(editor);  // now it stops
    EXPECT_FALSE(recorder.readIsRecording());
    EXPECT_EQ(tone->stopped, 1);
    ASSERT_TRUE(runEventsUntil([&] { return app->getToast().has_value(); }));
    EXPECT_EQ(app->getToast()->message, "Voice-over added · 1 s");
    EXPECT_EQ(audioClips(editor).size(), 1u);
}

TEST_F(VoiceRecorderTest, FailuresAreToldAndLeaveTheRecorderIdle) {
    ProjectEditor& editor = openMontage(true);
    VoiceRecorder& recorder = VoiceRecorder::of(editor);

    // The input will not start, without a reason, then with one: the toast stays until it is
    // clicked away, and the reason goes to the log.
    tone->refuses = true;
    ::testing::internal::CaptureStderr();
    toggleAndSettle(editor);
    std::string logged = ::testing::internal::GetCapturedStderr();
    std::cerr << logged;
    // The newline directly after "start" shows that no colon is left hanging when there is no
    // reason to give.
    EXPECT_NE(logged.find("pelmora: the microphone couldn't start\n"), std::string::npos) << logged;
    EXPECT_FALSE(recorder.readIsRecording());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "The microphone couldn't start");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_TRUE(LastingToasts::isLasting(app->getToast()->message));
    tone->refusal = "the sound input refused to open";
    ::testing::internal::CaptureStderr();
    toggleAndSettle(editor);
    logged = ::testing::internal::GetCapturedStderr();
    std::cerr << logged;
    EXPECT_NE(logged.find("pelmora: the microphone couldn't start: "
                          "the sound input refused to open\n"),
              std::string::npos)
        << logged;
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "The microphone couldn't start");
    // Half a minute on the manual clock, to show that the toast doesn't go away with time.
    clock.advanceSeconds(30);
    ASSERT_TRUE(app->getToast());
    EXPECT_TRUE(LastingToasts::isLasting(app->getToast()->message));
    // A failed start leaves the player neither playing nor muted, although the montage has a clip
    // to play.
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_FALSE(editor.getPlayer().isMuted());
    EXPECT_TRUE(leftInTemporary().empty());

    // The library can't take the file: a file stands where its media folder should be.
    tone->refuses = false;
    // The folder has to be removed first, or the file couldn't be created under its name. The
    // recording itself still starts, as it is written to the temporary folder.
    fs::remove_all(root() / "Media");
    std::ofstream(root() / "Media") << "not a folder";
    toggleAndSettle(editor);
    ASSERT_TRUE(recorder.readIsRecording());
    ToneInput::feed(*tone, 1);
    recorder.toggle(editor);
    // Waits for this very message, since the lasting toast of the failed starts may still be shown
    // and would satisfy a wait for just any toast.
    ASSERT_TRUE(runEventsUntil([&] {
        return app->getToast() && app->getToast()->message == "The recording couldn't be saved";
    }));
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_TRUE(audioClips(editor).empty());
}

TEST_F(VoiceRecorderTest, ClosingTheEditorEndsARecordingWithoutLeavingItsFile) {
    ProjectEditor& editor = openMontage(false);
    toggleAndSettle(editor);
    ASSERT_TRUE(VoiceRecorder::of(editor).readIsRecording());
    // Longer than a third of a second, so the file can't be gone merely because the recording was
    // too short to keep.
    ToneInput::feed(*tone, 1);
    app->closeEditor();
    clock.advanceSeconds(0.1);
    drainBackgroundWork();
    // Closing the editor stops the input exactly once, without a toggle.
    EXPECT_EQ(tone->stopped, 1);
    EXPECT_TRUE(leftInTemporary().empty());
}

}  // namespace
}  // namespace pelmora::testing
