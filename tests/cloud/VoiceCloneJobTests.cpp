// Voice cloning on recordings made by FFmpeg: the length limits, the sound sent (decoded back
// from the request), the voices stored, refusals, and no temporary file left on any path.

#include <gtest/gtest.h>

#include <fstream>

#include "cloud/GenerationFixture.h"
#include "platform/net/Base64.h"
#include "support/MediaFixtures.h"
#include "support/MediaReadback.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::GenerationTest;
using testing::MediaFixtures;
using testing::failureText;
using testing::startJob;

constexpr const char* signInHint =
    "Sign in to Pelmora (Settings \xE2\x86\x92 Account) or add your fal key to generate.";

// The fixture sends temporary files to a folder of its own by way of TMPDIR, so that a test can
// count what a job leaves behind. The service is set to complete at once and to return the voice
// id "voice-1".
class VoiceCloneTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        fal.setStatusNames({"COMPLETED"});
        fal.setResultJSON({{"custom_voice_id", "voice-1"}});
        // The recordings first: they live in the test program's own folder.
        for (const char* name : {"speech-9.5.wav", "speech-10.wav", "speech-300.wav"})
            MediaFixtures::get(name);
        // The folder must exist before TMPDIR names it, as jobs then create their sound files
        // there.
        std::filesystem::create_directories(temporary_);
        tmpdir_.emplace("TMPDIR", temporary_.string());
    }
    void TearDown() override {
        // The environment variable is put back before the base fixture is taken down.
        tmpdir_.reset();
        GenerationTest::TearDown();
    }
    // The temporary sound files of the jobs still in the temporary folder.
    int temporaryFiles() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temporary_))
            if (entry.path().filename().string().starts_with("pl-audio-")) ++n;
        return n;
    }
    // How long the sound of the last request lasts, read back by libavformat.
    double sentSeconds() {
        const auto [path, body] = lastSubmission();
        const std::string url = body["audio_url"].get<std::string>();
        const std::string prefix = "data:audio/mp4;base64,";
        // The checks in this helper are EXPECTs because a fatal ASSERT can't be used in a function
        // that returns a value. That is why the code below must also cope with a failed decoding
        // and a missing audio stream.
        EXPECT_TRUE(url.starts_with(prefix));
        const std::optional<std::string> m4a = decodeBase64(url.substr(prefix.size()));
        EXPECT_TRUE(m4a.has_value());
        const auto file = scratch / "sent.m4a";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when it is read back.
        std::ofstream(file, std::ios::binary) << m4a.value_or("");
        const auto readback = testing::readMedia(file);
        EXPECT_TRUE(readback.opened);
        const auto* audio = readback.first(AVMEDIA_TYPE_AUDIO);
        EXPECT_NE(audio, nullptr);
        if (audio) {
            EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
        }
        return readback.duration;
    }

    // Built from the base class's scratch, which is initialised before the members of this class.
    std::filesystem::path temporary_ = scratch / "tmp";
    // Optional, so that the variable changes in SetUp, after the recordings are made, and not when
    // the fixture is constructed.
    std::optional<testing::ScopedEnvironment> tmpdir_;
};

TEST_F(VoiceCloneTest, SendsAtMostTwoMinutesOfLongEnoughRecordings) {
    useKey();
    const auto tooShort =
        finish(startJob(center->cloneVoice(MediaFixtures::get("speech-9.5.wav"), "Short")));
    EXPECT_EQ(failureText(tooShort), "At least 10 seconds of speech are needed.");
    // The length is checked before anything is sent, so a recording of 9.5 seconds costs no
    // request.
    EXPECT_TRUE(fal.requests().empty());
    EXPECT_EQ(temporaryFiles(), 0);

    struct Case {
        std::string recording;
        double sent;
    };
    // Ten seconds is the limit itself and is accepted in full; 300 seconds are cut to 120.
    const Case cases[] = {{"speech-10.wav", 10}, {"speech-300.wav", 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        const double before = settings->spentUSD();
        const auto result = finish(startJob(center->cloneVoice(MediaFixtures::get(c.recording), "Me")));
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, "fal-ai/minimax/voice-clone");
        // The five fields are the four checked below and audio_url, which sentSeconds decodes.
        EXPECT_EQ(body.size(), 5u);
        EXPECT_EQ(body["model"], "speech-02-hd");
        EXPECT_EQ(body["noise_reduction"], true);
        EXPECT_EQ(body["need_volume_normalization"], true);
        EXPECT_EQ(body["text"], "Hi, this is my voice in Pelmora.");
        // AAC stores sound in frames of fixed size, so the length read back need not match to the
        // last sample.
        EXPECT_NEAR(sentSeconds(), c.sent, 0.1);
        // The price is the same 1.5 for 10 seconds and for 300.
        EXPECT_DOUBLE_EQ(settings->spentUSD() - before, 1.5);
        EXPECT_EQ(temporaryFiles(), 0);
        EXPECT_TRUE(library->pending().empty());
    }
    // The same name twice gives two voices, in order.
    const auto& voices = settings->customVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].id, "voice-1");
    EXPECT_EQ(voices[0].name, "Me");
    EXPECT_EQ(voices[0].provider, "minimax");
    EXPECT_EQ(voices[1].name, "Me");
    EXPECT_EQ(voices[1].id, "voice-1");
}

TEST_F(VoiceCloneTest, RefusalsAndFailuresLeaveNoFileAndNoVoice) {
    const auto recording = MediaFixtures::get("speech-10.wav");
    // No route: the recording is still measured and exported, then the hint.
    const auto none = finish(startJob(center->cloneVoice(recording, "Me")));
    EXPECT_EQ(failureText(none), signInHint);
    EXPECT_EQ(temporaryFiles(), 0);

    useKey();
    // The id has to be a string; a number is treated as a refusal, and no voice is stored.
    fal.setResultJSON({{"custom_voice_id", 42}});
    const auto numeric = finish(startJob(center->cloneVoice(recording, "Me")));
    EXPECT_EQ(failureText(numeric), "Voice cloning was refused");
    EXPECT_EQ(temporaryFiles(), 0);

    // Cancelled while the service works.
    fal.setStatusNames({"IN_PROGRESS"});
    const CancelToken cancel = makeCancelToken();
    const auto cancelled = startJob(center->cloneVoice(recording, "Me", cancel));
    ASSERT_TRUE(settle(cancelled));
    // Moving the test clock on lets the job get past its first wait, so the cancellation arrives
    // while the service still reports work in progress.
    clock.advanceSeconds(0.8);
    ASSERT_TRUE(settle(cancelled));
    cancel->cancel();
    // The clock isn't moved after the cancellation, so the job must end without waiting for its
    // next poll to fall due.
    ASSERT_TRUE(testing::runEventsUntil([&] { return cancelled->has_value(); }));
    EXPECT_EQ(failureText(**cancelled), "Cancelled");
    EXPECT_EQ(temporaryFiles(), 0);

    // A file that is no sound at all.
    std::ofstream(scratch / "notes.wav") << "not a recording";
    EXPECT_EQ(failureText(finish(startJob(center->cloneVoice(scratch / "notes.wav", "Me")))),
              GenerationCenter::unreadableRecordingMessage);
    EXPECT_EQ(temporaryFiles(), 0);
    // Checked last, so it covers all four attempts: without a route, refused, cancelled and
    // unreadable.
    EXPECT_TRUE(settings->customVoices().empty());
    EXPECT_EQ(center->activeCount(), 0);
}

}  // namespace
}  // namespace pelmora
