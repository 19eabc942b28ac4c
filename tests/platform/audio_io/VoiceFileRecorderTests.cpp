// Recording a sound input into an M4A file: what libavformat reads back, and what is left on
// disk when recording can't start or is dropped before its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/audio_io/VoiceFileRecorder.h"
#include "support/MediaReadback.h"
#include "support/ToneInput.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ToneInput;

// The listing takes in hidden entries but not the contents of subfolders, so a leftover temporary
// would show up. Directory order is unspecified, so comparing the result directly works only while
// at most one entry is expected.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

TEST(VoiceFileRecorder, RecordsTheInputAsMonoAacAt48kHz) {
    testing::ScratchFolder folder;
    // The test keeps its own handle to this state because the ToneInput itself is moved into the
    // recorder; through it the test feeds sound and reads the start and stop counts.
    auto tone = std::make_shared<ToneInput::Shared>();
    tone->frequency = 1000;
    const fs::path file = folder / "voice.m4a";
    VoiceFileRecorder recorder(file, std::make_unique<ToneInput>(tone));
    ASSERT_TRUE(recorder.record());
    EXPECT_FALSE(recorder.record());  // once only
    // Fifteen feeds of 0.1 s make 1.5 s. No real time passes, so the recorder's clock has to come
    // from the sound received.
    for (int i = 0; i < 15; ++i) ToneInput::feed(*tone, 0.1);
    EXPECT_DOUBLE_EQ(recorder.currentTime(), 1.5);
    EXPECT_FALSE(fs::exists(file));  // only once it is finished
    ASSERT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.stop());
    EXPECT_EQ(tone->stopped, 1);

    // An exact match on the whole folder also shows that no temporary was left beside the finished
    // file.
    EXPECT_EQ(filesIn(folder.path()), std::vector<fs::path>{file});
    const auto readback = testing::readMedia(file);
    ASSERT_TRUE(readback.opened);
    const auto* audio = readback.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);
    // AAC packs sound in frames, commonly 1024 samples or about 21 ms at 48 kHz, so the length
    // can't be expected to match exactly.
    EXPECT_NEAR(readback.duration, 1.5, 0.05);
    const std::vector<float> stereo = testing::decodeSound(file);
    // Pitch and level are both measured away from the ends of the recording, where encoder padding
    // would skew them.
    EXPECT_NEAR(testing::risingCrossingFrequency(stereo, 48000, 2, 4800, 67200), 1000, 20);
    // Read back as stereo, each side 3 dB below the mono tone's 0.5 / sqrt(2).
    EXPECT_NEAR(testing::rmsLevel(stereo, 0.2, 1.3), 0.25, 0.02);
}

TEST(VoiceFileRecorder, LeavesNothingWhenItCantStartOrIsDropped) {
    testing::ScratchFolder folder;
    {
        auto refusing = std::make_shared<ToneInput::Shared>();
        refusing->refuses = true;
        VoiceFileRecorder recorder(folder / "refused.m4a", std::make_unique<ToneInput>(refusing));
        EXPECT_FALSE(recorder.record());
        EXPECT_FALSE(recorder.stop());
    }
    {
        auto tone = std::make_shared<ToneInput::Shared>();
        VoiceFileRecorder recorder(folder / "no-folder" / "voice.m4a",
                                   std::make_unique<ToneInput>(tone));
        EXPECT_FALSE(recorder.record());
        // The file is tried before the input is started, so a bad path never sets the input
        // running.
        EXPECT_EQ(tone->started, 0);
    }
    // Declared outside the block so that the stop count can still be read once the recorder is
    // destroyed.
    auto tone = std::make_shared<ToneInput::Shared>();
    {
        VoiceFileRecorder recorder(folder / "dropped.m4a", std::make_unique<ToneInput>(tone));
        ASSERT_TRUE(recorder.record());
        ToneInput::feed(*tone, 0.5);
    }
    EXPECT_EQ(tone->stopped, 1);
    // All three recorders used this folder, so one check covers them, and it also shows that
    // "no-folder" was not created on the way.
    EXPECT_TRUE(filesIn(folder.path()).empty());
}

}  // namespace
}  // namespace pelmora
