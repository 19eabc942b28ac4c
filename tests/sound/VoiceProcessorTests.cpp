#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "model/VoiceClean.h"
#include "sound/SoundProfile.h"
#include "sound/VoiceProcessor.h"

namespace pelmora {
namespace {

using VoiceSpan = VoiceProcessor::Span;
using Format = VoiceProcessor::Format;

std::vector<float> noise(std::size_t count, float amplitude, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(count);
    for (float& v : out) v = uniform(random);
    return out;
}

// A prepared processor for interleaved stereo at 48 kHz.
std::shared_ptr<VoiceProcessor> stereoTap(std::vector<VoiceSpan> spans, Format format = {}) {
    std::shared_ptr<VoiceProcessor> tap = VoiceProcessor::makeTap(std::move(spans));
    tap->prepare(4096, format);
    return tap;
}

void run(VoiceProcessor& tap, std::vector<float>& interleaved, double time) {
    VoiceProcessor::Buffer buffer{2, std::uint32_t(interleaved.size() * 4), interleaved.data()};
    tap.process(std::span(&buffer, 1), interleaved.size() / 2, time);
}

TEST(VoiceProcessor, TapsSpansAndTheirStates) {
    EXPECT_EQ(VoiceProcessor::makeTap({}), nullptr);
    const auto tap = stereoTap({{5, 6, 1, 0}, {1, 2, 1, 0}});
    EXPECT_EQ(tap->spans().front().start, 1);  // sorted
    EXPECT_EQ(tap->rate(), 48000);

    // Between spans, however long, the audio passes bit-exact.
    const std::vector<float> original = noise(2 * 4096, 0.9f);
    for (double t = 2.0; t < 5.0; t += 4096.0 / 48000) {
        std::vector<float> audio = original;
        run(*tap, audio, t);
        ASSERT_EQ(audio, original) << t;
        EXPECT_EQ(tap->current(), -1);
    }

    // Staying in a span carries the states over: two halves give the one whole buffer's result.
    std::vector<float> whole = original;
    run(*stereoTap({{1, 2, 1, 0}}), whole, 1.0);
    std::vector<float> first(original.begin(), original.begin() + 4096);
    std::vector<float> second(original.begin() + 4096, original.end());
    run(*tap, first, 1.0);
    run(*tap, second, 1.0 + 2048.0 / 48000);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, whole);

    // Entering a span (again) resets the detector, the limiter and every filter: the result is
    // a fresh tap's.
    std::vector<float> elsewhere = original;
    run(*tap, elsewhere, 3.0);
    std::vector<float> again = original;
    run(*tap, again, 1.0);
    EXPECT_EQ(again, whole);

    // A buffer 0.0005 s before a span's start belongs to it; 0.002 s before does not.
    std::vector<float> early = original;
    run(*tap, early, 4.9995);
    EXPECT_NE(early, original);
    EXPECT_EQ(tap->current(), 1);
    const auto fresh = stereoTap({{5, 6, 1, 0}});
    std::vector<float> tooEarly = original;
    run(*fresh, tooEarly, 4.998);
    EXPECT_EQ(tooEarly, original);

    // Not 32-bit float, or no finite time: unchanged.
    Format integer;
    integer.formatFlags = 0;
    integer.bitsPerChannel = 16;
    std::vector<float> other = original;
    run(*stereoTap({{0, 10, 1, 0}}, integer), other, 1.0);
    EXPECT_EQ(other, original);
    run(*stereoTap({{0, 10, 1, 0}}), other, std::nan(""));
    EXPECT_EQ(other, original);
}

TEST(VoiceProcessor, InterleavedEqualsPlanar) {
    const std::vector<float> original = noise(2 * 3000, 2.0f, 11);
    // Two buffers in a row, the same samples each time: the states run on through both.
    const auto a = stereoTap({{0, 10, 0.7, 3}});
    std::vector<float> interleaved = original;
    run(*a, interleaved, 0.5);
    interleaved = original;
    run(*a, interleaved, 0.5 + 3000.0 / 48000);

    std::vector<float> left(3000), right(3000);
    for (std::size_t i = 0; i < 3000; ++i) {
        left[i] = original[2 * i];
        right[i] = original[2 * i + 1];
    }
    Format planar;
    planar.formatFlags = Format::isFloat | Format::isNonInterleaved;
    const auto b = stereoTap({{0, 10, 0.7, 3}}, planar);
    VoiceProcessor::Buffer buffers[2] = {{1, 3000 * 4, left.data()}, {1, 3000 * 4, right.data()}};
    b->process(buffers, 3000, 0.5);
    for (std::size_t i = 0; i < 3000; ++i) {
        left[i] = original[2 * i];
        right[i] = original[2 * i + 1];
    }
    b->process(buffers, 3000, 0.5 + 3000.0 / 48000);
    for (std::size_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(left[i], interleaved[2 * i]) << i;
        ASSERT_EQ(right[i], interleaved[2 * i + 1]) << i;
    }
}

// The peak of the last tenth of a second of a 1 kHz sine of `amplitude` through the tap.
double settledPeak(double amount, double amplitude) {
    const auto tap = stereoTap({{0, 100, amount, 0}});
    std::vector<float> audio(2 * 4800);
    double peak = 0;
    for (int block = 0; block < 10; ++block) {
        for (std::size_t i = 0; i < 4800; ++i) {
            const double t = double(block * 4800 + int(i)) / 48000;
            audio[2 * i] = audio[2 * i + 1] =
                float(amplitude * std::sin(2 * std::numbers::pi * 1000 * t));
        }
        run(*tap, audio, block * 0.1);
        if (block == 9)
            for (float v : audio) peak = std::max(peak, double(std::abs(v)));
    }
    return peak;
}

TEST(VoiceProcessor, ChainStrengthFollowsTheAmount) {
    struct Case {
        double amount, cut, boost, ratio, makeUp;
    };
    for (const Case& c : {Case{1, -3, 2.5, 3, 6}, Case{0.5, -1.5, 1.25, 2, 4.5}}) {
        const auto tap = stereoTap({{0, 10, c.amount, 0}});
        std::vector<float> audio = noise(2 * 256, 0.01f);
        run(*tap, audio, 0);
        const auto& chain = tap->filters().at(1);
        EXPECT_NEAR(chain[0].responseDB(48000, 80), -3.01, 0.02) << c.amount;
        EXPECT_LT(chain[0].responseDB(48000, 20), -20) << c.amount;
        EXPECT_NEAR(chain[1].responseDB(48000, 250), c.cut, 0.01) << c.amount;
        EXPECT_NEAR(chain[2].responseDB(48000, 3000), c.boost, 0.01) << c.amount;
        EXPECT_NEAR(chain[2].responseDB(48000, 100), 0, 0.1) << c.amount;

        // Below the knee only the make-up gain (and the filters at 1 kHz) act.
        double response = 0;
        for (const auto& filter : chain) response += filter.responseDB(48000, 1000);
        const double quiet = 20 * std::log10(settledPeak(c.amount, 0.01) / 0.01);
        EXPECT_NEAR(quiet, c.makeUp + response, 0.1) << c.amount;
        // Well above it, 6 dB more in gives 6 / ratio dB more out.
        const double step =
            20 * std::log10(settledPeak(c.amount, 0.4) / settledPeak(c.amount, 0.2));
        EXPECT_NEAR(step, 6.02 / c.ratio, 0.15) << c.amount;
    }
}

TEST(VoiceProcessor, NothingPassesTheCeilingInsideASpan) {
    for (double trim : {0.0, 24.0}) {
        for (float amplitude : {0.5f, 2.0f, 8.0f}) {
            const auto tap = stereoTap({{0, 10, 1, trim}});
            for (int block = 0; block < 20; ++block) {
                std::vector<float> audio = noise(2 * 1024, amplitude, unsigned(block));
                // A sudden full-scale step each block: the limiter has no time to settle.
                audio[0] = audio[1] = amplitude;
                run(*tap, audio, block * 1024.0 / 48000);
                for (float v : audio) ASSERT_LE(std::abs(v), VoiceProcessor::ceiling) << amplitude;
            }
        }
    }
}

TEST(VoiceClean, TrimBringsSpeechToMinus19) {
    const auto withSpeech = [](std::optional<double> speech, std::optional<double> whole) {
        SoundProfile profile;
        profile.speechLoudness = speech;
        profile.loudness = whole;
        return std::optional<SoundProfile>(profile);
    };
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(-5, -3)), -14);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(-45, std::nullopt)), 24);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(-30, -10)), 11);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(-1, std::nullopt)), -18);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(-43, std::nullopt)), 24);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(std::nullopt, -25)), 6);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(withSpeech(std::nullopt, std::nullopt)), 0);
    EXPECT_DOUBLE_EQ(VoiceClean::trim(std::nullopt), 0);
}

}  // namespace
}  // namespace pelmora
