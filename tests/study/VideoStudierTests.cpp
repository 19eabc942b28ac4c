// The study's frame grabber on movies made by the ffmpeg tool, and the soundtrack's loudness,
// accents and drops on samples made here.

#include "study/VideoStudier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <limits>
#include <vector>

#include "platform/ScratchFolder.h"
#include "render/AssetImageCache.h"
#include "sound/BeatDetector.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::MediaFixtures;

// --- frames ------------------------------------------------------------------------------

// The frame index shown by a picture of "indexed.mp4", read at its centre.
int indexShown(const QImage& picture) {
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return testing::indexedFrame(centre.red());
}

// "indexed.mp4" as an MPEG transport stream, whose seeks are not exact.
const std::filesystem::path& indexedStream() {
    static testing::ScratchFolder folder;
    static const std::filesystem::path stream = [] {
        const std::filesystem::path out = folder.path() / "indexed.ts";
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -i '" +
                                    MediaFixtures::get("indexed.mp4").string() +
                                    "' -c copy -f mpegts '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }();
    return stream;
}

TEST(VideoStudierFrames, GrabsTheFrameOnScreenAtExactlyTheTime) {
    // 10 frames a second, a key frame every 5: times between key frames and just before the
    // next frame give the frame on screen, never the next one.
    const std::vector<std::pair<double, int>> cases{
        {0, 0}, {0.05, 0}, {0.3, 3}, {0.7, 7}, {0.77, 7}, {0.79, 7}, {1.31, 13}, {1.99, 19},
        {-4, 0}};
    const auto& movie = MediaFixtures::get("indexed.mp4");
    for (const std::filesystem::path& file : {movie, indexedStream()}) {
        const VideoStudier::FrameGenerator generator = VideoStudier::makeFrameGenerator(file, 64);
        EXPECT_EQ(generator.file(), file);
        for (const auto& [time, index] : cases) {
            const std::optional<QImage> frame = generator.frameAt(time);
            ASSERT_TRUE(frame) << file << " " << time;
            EXPECT_EQ(indexShown(*frame), index) << file << " " << time;
        }
    }
    // The nearby grab takes the next frame where the exact one does not.
    const std::optional<QImage> nearby = grabVideoFrame(movie, 0.79, 64);
    ASSERT_TRUE(nearby);
    EXPECT_EQ(indexShown(*nearby), 8);
}

TEST(VideoStudierFrames, NoFramePastTheEndOrOutsideAMovie) {
    const auto& movie = MediaFixtures::get("indexed.mp4");
    const VideoStudier::FrameGenerator generator = VideoStudier::makeFrameGenerator(movie, 64);
    for (double time : {2.0, 2.5, 1e300, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(generator.frameAt(time)) << time;
    EXPECT_FALSE(VideoStudier::makeFrameGenerator(MediaFixtures::get("tone.wav"), 64).frameAt(0));
    EXPECT_FALSE(VideoStudier::makeFrameGenerator("/nonexistent/movie.mp4", 64).frameAt(0));
    EXPECT_FALSE(VideoStudier::makeFrameGenerator(movie, 0).frameAt(0));
}

TEST(VideoStudierFrames, FramesAreUprightAndFittedWithoutEnlarging) {
    struct Case {
        const char* movie;
        int side;
        QSize expected;
    };
    const std::vector<Case> cases{{"landscape.mp4", 32, {32, 24}},
                                  {"landscape.mp4", 1080, {64, 48}},
                                  {"phone.mp4", 32, {24, 32}},
                                  {"phone.mp4", 1080, {48, 64}}};
    for (const Case& c : cases) {
        const VideoStudier::FrameGenerator generator =
            VideoStudier::makeFrameGenerator(MediaFixtures::get(c.movie), c.side);
        EXPECT_EQ(generator.maxSide(), c.side);
        const std::optional<QImage> frame = generator.frameAt(0.5);
        ASSERT_TRUE(frame) << c.movie;
        EXPECT_EQ(frame->size(), c.expected) << c.movie << " " << c.side;
    }
}

TEST(VideoStudierFrames, AFullSizeMovieFrameIsTheOneFfmpegTakes) {
    const auto& movie = MediaFixtures::get("portrait-1080.mp4");
    testing::ScratchFolder scratch;
    const VideoStudier::FrameGenerator generator = VideoStudier::makeFrameGenerator(movie, 1920);
    const std::optional<QImage> frame = generator.frameAt(1.0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), QSize(1080, 1920));
    const testing::PictureDistance d =
        testing::pictureDistance(*frame, testing::ffmpegFrame(movie, 1.0, scratch.path()));
    EXPECT_LT(d.meanLevels, 2.5) << d;
    EXPECT_LT(d.farShare, 0.02) << d;
}

// --- loudness, accents and drops ---------------------------------------------------------

constexpr std::size_t kRate = 11025;

// A 5 ms click of the amplitude at a sample.
void addClick(std::vector<float>& samples, std::size_t at, float amplitude) {
    for (std::size_t i = at; i < at + 55 && i < samples.size(); ++i) samples[i] += amplitude;
}

// A steady tone whose every window is equally loud: a square wave (period 20 samples), each
// sample squaring to the same value.
std::vector<float> steadyTone(std::size_t count, float amplitude) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = (i / 10) % 2 == 0 ? amplitude : -amplitude;
    return samples;
}

TEST(VideoStudierMusic, TooShortASoundGivesNothing) {
    for (std::size_t count : {0u, 1u, 4408u}) {
        const std::vector<float> samples = steadyTone(count, 0.5f);
        EXPECT_EQ(VideoStudier::findAccentsAndDrops(samples), VideoStudier::AccentsAndDrops{})
            << count;
    }
    // 4409 samples give four whole windows.
    EXPECT_EQ(VideoStudier::findAccentsAndDrops(steadyTone(4409, 0.5f)).energy.size(), 4u);
}

TEST(VideoStudierMusic, ASteadyToneIsEvenlyLoudWithoutDrops) {
    const std::vector<float> tone = steadyTone(kRate, 0.5f);
    const VideoStudier::AccentsAndDrops result = VideoStudier::findAccentsAndDrops(tone);
    EXPECT_EQ(result.energy, std::vector<double>(10, 1.0));
    EXPECT_TRUE(result.drops.empty());
    // Accents only where the onset envelope has a local peak above 0.
    const std::vector<float> envelope = BeatDetector::computeOnsetEnvelope(tone);
    for (double time : result.accents) {
        const auto j = static_cast<std::size_t>(std::lround(time * double(kRate) / 256.0));
        ASSERT_TRUE(j >= 2 && j + 3 <= envelope.size()) << time;
        EXPECT_GT(envelope[j], 0) << time;
        EXPECT_GE(envelope[j], envelope[j - 1]) << time;
        EXPECT_GE(envelope[j], envelope[j + 1]) << time;
    }

    // Silence is all 0, never divided by 0.
    const VideoStudier::AccentsAndDrops silent =
        VideoStudier::findAccentsAndDrops(std::vector<float>(kRate, 0.0f));
    EXPECT_EQ(silent.energy, std::vector<double>(10, 0.0));
    EXPECT_TRUE(silent.accents.empty());
    EXPECT_TRUE(silent.drops.empty());
}

TEST(VideoStudierMusic, LoudnessIsTheWindowsRootMeanSquareOfTheLoudest) {
    // Windows at 0.25 and 0.5 of full scale, the last one cut short and dropped.
    std::vector<float> samples(VideoStudier::energyWindow * 5 + 600, 0.5f);
    for (std::size_t i = 0; i < VideoStudier::energyWindow * 2; ++i) samples[i] = -0.25f;
    const VideoStudier::AccentsAndDrops result = VideoStudier::findAccentsAndDrops(samples);
    EXPECT_EQ(result.energy, (std::vector<double>{0.5, 0.5, 1, 1, 1}));
}

TEST(VideoStudierMusic, ASurgeIsOneDropAndNoneWithinTwoSeconds) {
    // 3 s of silence, then 3 s loud: one drop where it starts.
    std::vector<float> samples = steadyTone(6 * kRate, 0.5f);
    std::fill(samples.begin(), samples.begin() + 3 * kRate, 0.0f);
    const VideoStudier::AccentsAndDrops result = VideoStudier::findAccentsAndDrops(samples);
    ASSERT_EQ(result.drops.size(), 1u);
    EXPECT_NEAR(result.drops[0], 3.0, 0.1);

    // Half-second bursts at 2 s, 3.5 s and 6.5 s: the second surge is 1.5 s after the first,
    // too close to count; the third counts.
    std::vector<float> waves(10 * kRate, 0.0f);
    const std::vector<float> tone = steadyTone(kRate, 0.5f);
    for (double start : {2.0, 3.5, 6.5})
        std::copy_n(tone.begin(), kRate / 2, waves.begin() + std::ptrdiff_t(start * kRate));
    const VideoStudier::AccentsAndDrops surges = VideoStudier::findAccentsAndDrops(waves);
    ASSERT_EQ(surges.drops.size(), 2u);
    EXPECT_NEAR(surges.drops[0], 2.0, 0.1);
    EXPECT_NEAR(surges.drops[1], 6.5, 0.1);
}

TEST(VideoStudierMusic, AccentsAreOnsetPeaksMoreThanATenthApart) {
    // Clicks in silence, each inside one frame of 256 samples: 4 frames apart (0.093 s) they
    // are one accent, 6 frames apart (0.139 s) two. Times are frames of 256 samples.
    struct Case {
        std::size_t gapFrames;
        std::size_t accents;
    };
    const double frame = 256.0 / double(kRate);
    for (const Case c : {Case{4, 1}, Case{6, 2}}) {
        std::vector<float> samples(kRate, 0.0f);
        addClick(samples, 20 * 256 + 100, 0.8f);
        addClick(samples, (20 + c.gapFrames) * 256 + 100, 0.8f);
        const VideoStudier::AccentsAndDrops result = VideoStudier::findAccentsAndDrops(samples);
        ASSERT_EQ(result.accents.size(), c.accents) << c.gapFrames;
        EXPECT_NEAR(result.accents[0], 20 * frame, 1e-3);
        if (c.accents == 2) EXPECT_NEAR(result.accents[1], (20 + c.gapFrames) * frame, 1e-3);
        // Times are rounded to thousandths.
        for (double time : result.accents) EXPECT_EQ(time, std::round(time * 1000) / 1000);
    }
}

}  // namespace
}  // namespace pelmora
