#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "sound/BeatDetector.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::MediaFixtures;

// Sounds made by the ffmpeg tool once per test program: clicks (5 ms pulses) every 0.5 s from
// 0.2 s on, as mono 11025 Hz and as stereo 48 kHz.
class BeatSounds {
public:
    static fs::path clicks(int rate, int channels, double seconds) {
        static BeatSounds sounds;
        const std::string name = "clicks-" + std::to_string(rate) + "-" + std::to_string(channels) +
                                 "-" + std::to_string(seconds) + ".wav";
        const fs::path out = sounds.folder_ / name;
        if (!fs::exists(out)) {
            std::string expression = "if(gte(t\\,0.2)*lt(mod(t-0.2\\,0.5)\\,0.005)\\,0.9\\,0)";
            if (channels == 2) expression += "|" + expression;
            run("-f lavfi -i \"aevalsrc=exprs='" + expression + "':s=" + std::to_string(rate) +
                ":d=" + std::to_string(seconds) + "\" -c:a pcm_f32le '" + out.string() + "'");
        }
        return out;
    }
    // A steady tone of `hertz` as AAC, whose coding leaves a faint ripple frame to frame.
    static fs::path tone(int hertz) {
        static BeatSounds sounds;
        const fs::path out = sounds.folder_ / ("tone-" + std::to_string(hertz) + ".m4a");
        if (!fs::exists(out))
            run("-f lavfi -i sine=frequency=" + std::to_string(hertz) + ":duration=6 -c:a aac '" +
                out.string() + "'");
        return out;
    }
    static void run(const std::string& arguments) {
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }

private:
    testing::ScratchFolder folder_;
};

constexpr double hop = 256.0 / 11025.0;

void expectClickBeats(const BeatDetector::Result& result, double seconds) {
    // Shown rounded, the tempo of a perfect click track reads exactly 120.
    EXPECT_NEAR(result.bpm, 120, 0.25);
    // The refined period lies between frames.
    EXPECT_NEAR(60.0 / (hop * result.bpm), 21.53, 0.05);
    ASSERT_GE(result.beats.size(), static_cast<std::size_t>(seconds * 2) - 2);
    // The first beat is the click within the first period.
    EXPECT_NEAR(result.beats.front(), 0.2, 0.035);
    for (std::size_t i = 1; i < result.beats.size(); ++i)
        EXPECT_NEAR(result.beats[i] - result.beats[i - 1], 0.5, 0.01) << i;
    EXPECT_LT(result.beats.back(), seconds);
}

TEST(BeatDetector, FindsClicksEveryHalfSecond) {
    const std::vector<float> mono = BeatDetector::readSamples(BeatSounds::clicks(11025, 1, 8));
    EXPECT_NEAR(static_cast<double>(mono.size()), 8 * 11025, 2);
    expectClickBeats(BeatDetector::detect(mono, BeatDetector::sampleRate), 8);

    // Stereo at 48 kHz comes down to one channel at 11025 Hz, in buffers of 7590 frames.
    EXPECT_EQ(BeatDetector::outputBufferFrames(48000), 7590);
    EXPECT_EQ(BeatDetector::outputBufferFrames(44100), 8256);
    const std::vector<float> stereo = BeatDetector::readSamples(BeatSounds::clicks(48000, 2, 8));
    EXPECT_NEAR(static_cast<double>(stereo.size()), 8 * 11025, 64);
    expectClickBeats(BeatDetector::detect(stereo, BeatDetector::sampleRate), 8);
}

// The index of the first sample of a click.
std::size_t firstClick(const std::vector<float>& samples) {
    return static_cast<std::size_t>(
        std::find_if(samples.begin(), samples.end(), [](float s) { return std::abs(s) > 0.3f; }) -
        samples.begin());
}

TEST(BeatDetector, ReadsRanges) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (const fs::path& file :
         {BeatSounds::clicks(11025, 1, 4), BeatSounds::clicks(48000, 2, 4)}) {
        // The click at 1.7 s lies 0.2 s into the second from 1.5 s.
        const std::vector<float> second = BeatDetector::readSamples(file, {{1.5, 2.5}});
        EXPECT_NEAR(static_cast<double>(second.size()), 11025, 64) << file;
        EXPECT_NEAR(static_cast<double>(firstClick(second)), 0.2 * 11025, 8) << file;
        // To the end of the file when the range runs past it.
        EXPECT_NEAR(static_cast<double>(BeatDetector::readSamples(file, {{3, 99}}).size()), 11025,
                    64);
        EXPECT_NEAR(static_cast<double>(BeatDetector::readSamples(file, {{3, 1e300}}).size()),
                    11025, 64);
        for (const auto& [start, end] : std::vector<std::pair<double, double>>{{2, 2},
                                                                               {3, 1},
                                                                               {4, 9},
                                                                               {100, 200},
                                                                               {1e300, 1e301},
                                                                               {nan, 1},
                                                                               {0, nan},
                                                                               {0, inf},
                                                                               {-inf, 1}})
            EXPECT_TRUE(BeatDetector::readSamples(file, {{start, end}}).empty())
                << start << " " << end;
    }
}

TEST(BeatDetector, ReadsMoviesAndRefusesWhatIsNoSound) {
    // The soundtrack of a movie.
    const std::vector<float> movie = BeatDetector::readSamples(MediaFixtures::get("landscape.mp4"));
    EXPECT_NEAR(static_cast<double>(movie.size()), 11025, 400);

    // A file FFmpeg cannot open throws its reason; a file without sound can't be read.
    testing::ScratchFolder folder;
    const fs::path text = folder.write("notes.mp3", "no sound in here, only words");
    for (const fs::path& file : {text, folder / "missing.wav"}) {
        try {
            BeatDetector::readSamples(file);
            ADD_FAILURE() << "read " << file;
        } catch (const AIError& error) {
            ADD_FAILURE() << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
        }
    }
    try {
        BeatDetector::readSamples(MediaFixtures::get("rate-30.mp4"));
        ADD_FAILURE() << "read a silent movie";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), "This sound can't be read");
    }
}

TEST(BeatDetector, TooLittleSoundHasNoBeats) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> samples(5000);
    for (float& s : samples) s = noise(random);

    EXPECT_TRUE(BeatDetector::computeOnsetEnvelope(std::span(samples).first(767)).empty());
    EXPECT_EQ(BeatDetector::computeOnsetEnvelope(std::span(samples).first(768)).size(), 3u);
    EXPECT_EQ(BeatDetector::computeOnsetEnvelope(std::span(samples).first(4352)).size(), 17u);
    for (const std::size_t count : {std::size_t{0}, std::size_t{767}, std::size_t{4351}}) {
        const BeatDetector::Result result =
            BeatDetector::detect(std::span(samples).first(count), BeatDetector::sampleRate);
        EXPECT_EQ(result, (BeatDetector::Result{120, {}})) << count;
    }
    // Silence has no onset to lay beats on, nor has a steady tone, whatever its coding ripple.
    EXPECT_EQ(BeatDetector::detect(std::vector<float>(44100, 0.0f), BeatDetector::sampleRate),
              (BeatDetector::Result{120, {}}));
    for (const int hertz : {440, 100})
        EXPECT_EQ(BeatDetector::detect(BeatDetector::readSamples(BeatSounds::tone(hertz)),
                                       BeatDetector::sampleRate),
                  (BeatDetector::Result{120, {}}))
            << hertz;
}

TEST(BeatDetector, TiesGoToTheShorterLagAndTheEarlierPhase) {
    // Onsets 42 frames apart, further than any lag searched: every lag correlates to 0, so the
    // shortest (14 frames) wins; the phase is the one that lands on the onsets.
    std::vector<float> spread(180, 0.0f);
    for (std::size_t i = 30; i < spread.size(); i += 42) spread[i] = 1;
    BeatDetector::Result result = BeatDetector::detectEnvelope(spread, BeatDetector::sampleRate);
    EXPECT_NEAR(result.bpm, 60 / (hop * 14), 1e-9);
    ASSERT_FALSE(result.beats.empty());
    EXPECT_NEAR(result.beats[0], 2 * hop, 1e-12);
    EXPECT_EQ(result.beats.size(), 13u);  // frames 2, 16, ..., 170

    // A single onset (a sound starting) or faint ripple gives no beats at all.
    std::vector<float> single(100, 0.0f);
    single[30] = 1;
    EXPECT_EQ(BeatDetector::detectEnvelope(single, BeatDetector::sampleRate),
              (BeatDetector::Result{120, {}}));
    std::vector<float> ripple(200);
    for (std::size_t i = 0; i < ripple.size(); ++i) ripple[i] = i % 5 == 0 ? 0.05f : 0.0f;
    EXPECT_EQ(BeatDetector::detectEnvelope(ripple, BeatDetector::sampleRate),
              (BeatDetector::Result{120, {}}));

    // Onsets every 11 frames: lag 22 (117 BPM) wins, and the phases 0 and 11 sum the same.
    std::vector<float> pairs(220, 0.0f);
    for (std::size_t i = 0; i < pairs.size(); i += 11) pairs[i] = 1;
    result = BeatDetector::detectEnvelope(pairs, BeatDetector::sampleRate);
    EXPECT_NEAR(result.bpm, 60 / (hop * 22), 1e-9);
    ASSERT_EQ(result.beats.size(), 10u);
    EXPECT_EQ(result.beats[0], 0);
    EXPECT_NEAR(result.beats[1], 22 * hop, 1e-12);
}

}  // namespace
}  // namespace pelmora
