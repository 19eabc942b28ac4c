// The timeline toolbar's voice-over button on a real editor in the main window: its place and
// help, a second click while the start is opening ignored, the elapsed time while recording,
// the stop that adds the take where it began, and a start that fails. Fed a tone by hand on
// the manual clock; then, each in a process of its own (Qt's sound backend looks for its
// server once), on a PulseAudio daemon of the test's own with a tone played into it, and with
// no sound server at all.

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <iostream>
#include <string>

#include "editor/LastingToasts.h"
#include "editor/ProjectEditor.h"
#include "editor/VoiceRecorder.h"
#include "support/PrivatePulseServer.h"
#include "support/ToneInput.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/VoiceOverButton.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class VoiceOverButtonTest : public testing::MontageUiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }
    TimelineToolbar& toolbar() {
        auto* found = workspace().findChild<TimelineToolbar*>();
        EXPECT_TRUE(found);
        return *found;
    }
    VoiceOverButton& button() {
        auto* found = qobject_cast<VoiceOverButton*>(toolbar().control(22));
        EXPECT_TRUE(found);
        return *found;
    }
    std::vector<Clip> audioClips() {
        std::vector<Clip> clips;
        for (const Track& track : editor().getProject().timeline.tracks)
            if (track.kind == TrackKind::audio)
                for (const Clip& clip : track.clips) clips.push_back(clip);
        return clips;
    }
    // Fed by hand: the tone input instead of the microphone.
    void useTone() {
        VoiceRecorder::of(editor()).setInputMaker(
            [tone = tone] { return std::make_unique<testing::ToneInput>(tone); });
    }
    std::shared_ptr<testing::ToneInput::Shared> tone = std::make_shared<testing::ToneInput::Shared>();
};

TEST_F(VoiceOverButtonTest, StandsBeforeSnappingAndRecordsWhereThePlayheadWas) {
    openMontage();
    useTone();
    VoiceOverButton& voice = button();
    // After the spacer, before the snapping button.
    EXPECT_LT(toolbar().control(20)->geometry().right(), voice.geometry().left());
    EXPECT_LT(voice.geometry().right(), toolbar().control(23)->geometry().left());
    EXPECT_EQ(voice.toolTip().toStdString(), "Record a voice-over at the playhead");
    EXPECT_STREQ(voice.symbolName(), "mic.fill");
    EXPECT_TRUE(voice.elapsedText().isEmpty());
    const QColor idleBack = testing::colourAt(grab(mainWindow()), voice.mapTo(&mainWindow(), QPoint(3, voice.height() / 2)));

    editor().setPlayhead(1.5);
    // A second click while the start is opening is ignored; the button shows recording only
    // once the start succeeded.
    QTest::mouseClick(&voice, Qt::LeftButton);
    QTest::mouseClick(&voice, Qt::LeftButton);
    EXPECT_FALSE(voice.showsRecording());
    VoiceRecorder& recorder = VoiceRecorder::of(editor());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !recorder.isStarting(); }));
    settle();
    EXPECT_EQ(tone->made, 1);
    ASSERT_TRUE(voice.showsRecording());
    EXPECT_STREQ(voice.symbolName(), "stop.circle.fill");
    EXPECT_EQ(voice.toolTip().toStdString(), "Stop recording");
    EXPECT_EQ(voice.elapsedText().toStdString(), "0:00");
    for (int step = 0; step < 11; ++step) {
        testing::ToneInput::feed(*tone, 0.1);
        clock.advanceSeconds(0.1);
    }
    settle();
    EXPECT_EQ(voice.elapsedText().toStdString(), "0:01");
    // The capsule of the error colour at 16 % behind it.
    const QImage shot = grab(mainWindow());
    const QColor back = testing::colourAt(shot, voice.mapTo(&mainWindow(), QPoint(3, voice.height() / 2)));
    EXPECT_GT(back.red() - back.blue(), idleBack.red() - idleBack.blue() + 10);

    QTest::mouseClick(&voice, Qt::LeftButton);
    EXPECT_FALSE(voice.showsRecording());
    EXPECT_STREQ(voice.symbolName(), "mic.fill");
    ASSERT_TRUE(testing::runEventsUntil([&] { return audioClips().size() == 1; }));
    EXPECT_DOUBLE_EQ(audioClips()[0].start, 1.5);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Voice-over added · 1 s");
    EXPECT_EQ(app->getLibrary().assets().front().origin, AssetOrigin::recording());
}

TEST_F(VoiceOverButtonTest, AStartThatFailsLeavesTheButtonIdle) {
    openMontage();
    useTone();
    tone->refuses = true;
    QTest::mouseClick(&button(), Qt::LeftButton);
    VoiceRecorder& recorder = VoiceRecorder::of(editor());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !recorder.isStarting(); }));
    settle();
    EXPECT_FALSE(button().showsRecording());
    EXPECT_STREQ(button().symbolName(), "mic.fill");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "The microphone couldn't start");
}

class VoiceOverButtonWithoutDevice : public VoiceOverButtonTest {};

TEST_F(VoiceOverButtonWithoutDevice, SaysTheMicrophoneCouldntStartAndStaysIdle) {
    openMontage();
    ::testing::internal::CaptureStderr();
    QTest::mouseClick(&button(), Qt::LeftButton);
    VoiceRecorder& recorder = VoiceRecorder::of(editor());
    const bool settled = testing::runEventsUntil([&] { return !recorder.isStarting(); });
    const std::string logged = ::testing::internal::GetCapturedStderr();
    std::cerr << logged;
    ASSERT_TRUE(settled);
    settle();
    EXPECT_FALSE(button().showsRecording());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "The microphone couldn't start");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_TRUE(LastingToasts::isLasting(app->getToast()->message));
    // The toast keeps its words; the reason is in the log and on the button the user just
    // pressed (its tooltip and accessible description).
    EXPECT_NE(logged.find("pelmora: the microphone couldn't start: "), std::string::npos) << logged;
    const std::string reason = recorder.lastFailure();
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(logged.find(reason), std::string::npos);
    const std::string tip = button().toolTip().toStdString();
    EXPECT_EQ(tip.rfind(VoiceOverButton::recordHelp, 0), 0u) << tip;
    const QString shown = button().accessibleDescription();
    EXPECT_TRUE(shown.startsWith("The microphone couldn't start: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(reason.substr(1)))) << shown.toStdString();
    EXPECT_NE(tip.find(shown.toStdString()), std::string::npos) << tip;
    // A red mark on the microphone says the button has more to tell.
    EXPECT_TRUE(button().showsFailure());
    const QImage drawn = button().grab().toImage();
    int red = 0;
    for (int y = 0; y < drawn.height() / 2; ++y)
        for (int x = drawn.width() / 2; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            const QColor want = Theme::red();
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) < 40)
                ++red;
        }
    EXPECT_GE(red, 8) << "no failure mark on the button";
}

class VoiceOverButtonOnPulse : public VoiceOverButtonTest {
protected:
    static void SetUpTestSuite() {
        server_ = new testing::PrivatePulseServer("pelmora-voice-button", 1);
        ASSERT_TRUE(server_->error().empty()) << server_->error();
        pulse_ = ::getenv("PULSE_SERVER");
        QProcess pactl;
        pactl.start("pactl", {"set-default-source", "heard"});
        pactl.waitForFinished(10000);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        VoiceOverButtonTest::SetUp();
        ::setenv("PULSE_SERVER", pulse_.c_str(), 1);  // the montage fixture points it away
    }
    static inline testing::PrivatePulseServer* server_ = nullptr;
    static inline std::string pulse_;
};

TEST_F(VoiceOverButtonOnPulse, AToneFromTheDefaultInputShowsItsTimeAndLandsAtTheStart) {
    const fs::path toneFile = scratch / "tone.wav";
    const std::string make =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
        "\"aevalsrc='0.5*sin(2*PI*440*t)':s=48000:d=1.5\" -c:a pcm_s16le '" +
        toneFile.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    openMontage();
    editor().setPlayhead(0.5);
    VoiceOverButton& voice = button();
    QTest::mouseClick(&voice, Qt::LeftButton);
    VoiceRecorder& recorder = VoiceRecorder::of(editor());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !recorder.isStarting(); }));
    ASSERT_TRUE(voice.showsRecording()) << (app->getToast() ? app->getToast()->message : "");
    QProcess play;
    play.start("paplay", {"--device=null", QString::fromStdString(toneFile.string())});
    ASSERT_TRUE(play.waitForStarted(10000));
    ASSERT_TRUE(testing::runEventsUntil([&] { return play.state() == QProcess::NotRunning; },
                                        std::chrono::seconds(30)));
    EXPECT_EQ(play.exitCode(), 0);
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    clock.advanceSeconds(0.1);
    settle();
    EXPECT_EQ(voice.elapsedText().toStdString(), "0:01");
    QTest::mouseClick(&voice, Qt::LeftButton);
    ASSERT_TRUE(testing::runEventsUntil([&] { return audioClips().size() == 1; }));
    EXPECT_DOUBLE_EQ(audioClips()[0].start, 0.5);
    ASSERT_TRUE(app->getToast());
    EXPECT_TRUE(app->getToast()->message.starts_with("Voice-over added · ")) << app->getToast()->message;
    EXPECT_TRUE(app->getLibrary().assets().front().name.starts_with("Voice-over "));
}

}  // namespace
}  // namespace pelmora
