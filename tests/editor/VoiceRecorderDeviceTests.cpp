// The voice-over recorder on the real input path: with no sound server to reach it says the
// microphone couldn't start; on a PulseAudio daemon of the test's own (a null sink whose
// monitor, remapped as a plain source, is the default input) it records a tone played into the
// sink. Each suite runs in a process of its own: Qt's sound backend looks for its server once.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>

#include "editor/EditorFixture.h"
#include "editor/VoiceRecorder.h"
#include "platform/audio_io/MicrophoneInput.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/MediaReadback.h"
#include "support/PrivatePulseServer.h"
#include "support/ToneInput.h"
#include "video/MontagePlayer.h"
#include "editor/LastingToasts.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

class RecorderDeviceTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
    }
    void TearDown() override {
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        EditorTest::TearDown();
    }
    std::vector<fs::path> leftInTemporary() const {
        std::vector<fs::path> files;
        // Recordings and their part files; other fixtures keep folders of their own here.
        for (const auto& entry : fs::directory_iterator(temporary))
            if (entry.path().filename().string().find("voice") != std::string::npos)
                files.push_back(entry.path());
        return files;
    }

    // Made before it is named the temporary folder: the fixture's set-up already uses it.
    static fs::path made(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
    }
    fs::path temporary = made(scratch / "tmp");
    ScopedEnvironment tmpdir{"TMPDIR", temporary.string()};
};

class VoiceRecorderWithoutDevice : public RecorderDeviceTest {
protected:
    static void SetUpTestSuite() { ::setenv("PULSE_SERVER", "unix:/nonexistent-pelmora-mic", 1); }
};

TEST_F(VoiceRecorderWithoutDevice, SaysTheMicrophoneCouldntStartAndStaysIdle) {
    ProjectEditor& editor = open(makeProject("Voice"));
    VoiceRecorder& recorder = VoiceRecorder::of(editor);
    ::testing::internal::CaptureStderr();
    recorder.toggle(editor);
    const bool settled = runEventsUntil([&] { return !recorder.isStarting(); });
    const std::string logged = ::testing::internal::GetCapturedStderr();
    std::cerr << logged;
    ASSERT_TRUE(settled);
    EXPECT_FALSE(recorder.readIsRecording());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "The microphone couldn't start");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    // Why goes to the log, not onto the toast.
    EXPECT_NE(logged.find("pelmora: the microphone couldn't start: " +
                       std::string(MicrophoneInput::noInputReason) + "\n"),
              std::string::npos)
        << logged;
    EXPECT_TRUE(LastingToasts::isLasting(app->getToast()->message));
    EXPECT_FALSE(editor.getPlayer().isMuted());
    drainBackgroundWork();
    EXPECT_TRUE(leftInTemporary().empty());
}

class VoiceRecorderOnPulse : public RecorderDeviceTest {
protected:
    static void SetUpTestSuite() {
        server_ = new PrivatePulseServer("pelmora-mic", 1);
        ASSERT_TRUE(server_->error().empty()) << server_->error();
        QProcess pactl;
        pactl.start("pactl", {"set-default-source", "heard"});
        pactl.waitForFinished(10000);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static inline PrivatePulseServer* server_ = nullptr;
};

TEST_F(VoiceRecorderOnPulse, RecordsAToneFromTheDefaultInput) {
    ASSERT_EQ(QMediaDevices::defaultAudioInput().id(), "heard");
    // 1.5 s of a 440 Hz tone at half scale, 48 kHz mono.
    const fs::path toneFile = scratch / "tone.wav";
    const std::string make =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
        "\"aevalsrc='0.5*sin(2*PI*440*t)':s=48000:d=1.5\" -c:a pcm_s16le '" +
        toneFile.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);

    ProjectEditor& editor = open(makeProject("Voice"));
    VoiceRecorder& recorder = VoiceRecorder::of(editor);
    recorder.toggle(editor);
    ASSERT_TRUE(runEventsUntil([&] { return !recorder.isStarting(); }));
    ASSERT_TRUE(recorder.readIsRecording()) << (app->getToast() ? app->getToast()->message : "");

    QProcess play;
    play.start("paplay", {"--device=null", QString::fromStdString(toneFile.string())});
    ASSERT_TRUE(play.waitForStarted(10000));
    ASSERT_TRUE(runEventsUntil([&] { return play.state() == QProcess::NotRunning; },
                               std::chrono::seconds(30)));
    EXPECT_EQ(play.exitCode(), 0);
    // A little more, for what the server still held.
    clock.advanceSeconds(0.1);
    const double played = recorder.readElapsed();
    ASSERT_TRUE(runEventsUntil([&] {
        clock.advanceSeconds(0.1);
        return recorder.readElapsed() >= played + 0.5;
    }, std::chrono::seconds(20)));
    recorder.toggle(editor);
    ASSERT_TRUE(runEventsUntil([&] { return app->getToast().has_value(); }));
    ASSERT_TRUE(app->getToast()->message.starts_with("Voice-over added · "))
        << app->getToast()->message;

    const Asset asset = app->getLibrary().assets().front();
    const fs::path file = *AssetFiles::makeAssetURL(asset);
    const auto readback = readMedia(file);
    const auto* audio = readback.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);

    // The tone is the longest loud stretch (50 ms windows); its pitch is read inside it.
    const std::vector<float> stereo = decodeSound(file);
    const double seconds = double(stereo.size() / 2) / 48000;
    int best = 0, bestEnd = 0, run = 0;
    const int windows = int(seconds / 0.05);
    for (int w = 0; w < windows; ++w) {
        run = rmsLevel(stereo, w * 0.05, (w + 1) * 0.05) > 0.1 ? run + 1 : 0;
        if (run > best) {
            best = run;
            bestEnd = w + 1;
        }
    }
    EXPECT_GE(best * 0.05, 1.0) << "the tone was not heard";
    const std::size_t from = std::size_t((bestEnd - best) * 0.05 * 48000) + 4800;
    const std::size_t to = std::size_t(bestEnd * 0.05 * 48000) - 4800;
    ASSERT_LT(from, to);
    EXPECT_NEAR(risingCrossingFrequency(stereo, 48000, 2, from, to), 440, 440 * 0.02);
}

}  // namespace
}  // namespace pelmora::testing
