#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "platform/media/MediaError.h"
#include "sound/SoundProfile.h"
#include "sound/SoundSignals.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using Span = SoundProfile::Span;
using Heard = SoundProfile::Heard;
using testing::appendNotes;
using testing::appendSilence;
using testing::appendSine;

// libebur128's integrated loudness of the same interleaved stereo samples.
double peerLoudness(const std::vector<float>& samples) {
    ebur128_state* state = ebur128_init(2, 48000, EBUR128_MODE_I);
    ebur128_add_frames_float(state, samples.data(), samples.size() / 2);
    double lufs = 0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

SoundProfile::Meter meter(const std::vector<float>& samples, std::size_t piece = 1000) {
    SoundProfile::Meter m;
    // Odd-sized pieces: steps and frames run on across buffers.
    for (std::size_t at = 0; at < samples.size() / 2; at += piece)
        m.feed(samples.data() + 2 * at, std::min(piece, samples.size() / 2 - at));
    return m;
}

TEST(SoundProfileLoudness, AgreesWithLibebur128) {
    struct Case {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<Case> cases;
    {
        std::vector<float> s;
        appendSine(s, 5, 997, -20);
        cases.push_back({"997 Hz at -20 dBFS", s});
    }
    {
        // Quiet passages: the relative gate drops the -45 dBFS stretch, the absolute gate the
        // silence.
        std::vector<float> s;
        appendSine(s, 3, 997, -20);
        appendSine(s, 4, 500, -45);
        appendSilence(s, 3);
        appendSine(s, 2, 2000, -26);
        cases.push_back({"quiet passages", s});
    }
    {
        std::vector<float> s;
        appendNotes(s, 4.05);
        for (std::size_t i = 0; i < s.size(); i += 2) s[i] *= 0.3f;  // left quieter
        cases.push_back({"uneven channels", s});
    }
    for (const Case& c : cases) {
        const SoundProfile::Meter m = meter(c.samples, 997);
        const std::optional<double> ours = SoundProfile::integratedLoudness(m);
        ASSERT_TRUE(ours) << c.name;
        EXPECT_NEAR(*ours, peerLoudness(c.samples), 0.1) << c.name;
    }
    EXPECT_NEAR(*SoundProfile::integratedLoudness(meter(cases[0].samples)), -20, 0.1);

    // Without the gates the quiet passages would pull the figure far down.
    const SoundProfile::Meter quiet = meter(cases[1].samples);
    double all = 0;
    for (double step : quiet.stepEnergy) all += step;
    const double ungated = 10 * std::log10(all / double(quiet.stepEnergy.size())) - 0.691;
    EXPECT_LT(ungated, *SoundProfile::integratedLoudness(quiet) - 1);
}

TEST(SoundProfileLoudness, BlocksStepsAndFramesAtTheEdges) {
    // Under 400 ms there is no block; exactly 400 ms gives one.
    std::vector<float> short_, exact, odd;
    appendSine(short_, 0.39, 997, -20);
    appendSine(exact, 0.4, 997, -20);
    appendSine(odd, 0.45 + 10.0 / 48000, 997, -20);
    EXPECT_FALSE(SoundProfile::integratedLoudness(meter(short_)));
    EXPECT_TRUE(SoundProfile::integratedLoudness(meter(exact)));
    // Trailing partial steps and frames are never counted; the sample count keeps them.
    const SoundProfile::Meter m = meter(odd, 4801);
    EXPECT_EQ(m.samples, 21610);
    EXPECT_EQ(m.stepEnergy.size(), 4u);
    EXPECT_EQ(m.frameEnergy.size(), 22u);
    EXPECT_NEAR(20 * std::log10(m.peak), -20, 0.01);

    // Over spans, a block counts when its centre, (i + 2) × 0.1 s, lies within one, ends
    // included.
    SoundProfile::Meter steps;
    for (int i = 0; i < 10; ++i) steps.stepEnergy.push_back(1e-3 * (i + 1));
    const auto level = [&](std::initializer_list<int> blocks) {
        double sum = 0;
        for (int i : blocks)
            sum += (steps.stepEnergy[i] + steps.stepEnergy[i + 1] + steps.stepEnergy[i + 2] +
                    steps.stepEnergy[i + 3]) /
                   4;
        return 10 * std::log10(sum / double(blocks.size())) - 0.691;
    };
    EXPECT_NEAR(*SoundProfile::integratedLoudness(steps, std::vector<Span>{{0.2, 0.4}}),
                level({0, 1, 2}), 1e-9);
    EXPECT_NEAR(*SoundProfile::integratedLoudness(steps, std::vector<Span>{{0.3, 0.3}}), level({1}),
                1e-9);
    EXPECT_NEAR(
        *SoundProfile::integratedLoudness(steps, std::vector<Span>{{0.25, 0.35}, {0.8, 0.9}}),
        level({1, 6}), 1e-9);
    EXPECT_FALSE(SoundProfile::integratedLoudness(steps, std::vector<Span>{{1.0, 2.0}}));
}

// 20 ms frame energies: loud (-20 dB) where `runs` say, quiet (-70 dB) elsewhere.
std::vector<float> envelope(double seconds, const std::vector<Span>& runs) {
    std::vector<float> frames(std::size_t(std::llround(seconds * 50)), 1e-7f);
    for (const Span& run : runs)
        for (auto k = std::llround(run.start * 50); k < std::llround(run.end * 50); ++k)
            frames[std::size_t(k)] = 1e-2f;
    return frames;
}

TEST(SoundProfileSpeech, RunsMergeAndShortOnesDrop) {
    struct Case {
        const char* name;
        std::vector<Span> runs;
        std::vector<Span> spans;
    };
    const std::vector<Case> cases = {
        {"0.28 s apart merge", {{1.0, 1.5}, {1.78, 2.3}}, {{1.0, 2.3}}},
        {"0.32 s apart stay two", {{1.0, 1.5}, {1.82, 2.3}}, {{1.0, 1.5}, {1.82, 2.3}}},
        {"a lone 0.14 s run drops", {{1.0, 1.14}, {3.0, 3.5}}, {{3.0, 3.5}}},
        {"two 0.1 s runs make 0.4 s", {{1.0, 1.1}, {1.3, 1.4}}, {{1.0, 1.4}}},
        {"0.16 s is enough", {{2.0, 2.16}}, {{2.0, 2.16}}},
    };
    for (const Case& c : cases) {
        const std::vector<Span> found = SoundProfile::speechSpans(envelope(5, c.runs), {}, 5);
        ASSERT_EQ(found.size(), c.spans.size()) << c.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].start, c.spans[i].start, 1e-9) << c.name;
            EXPECT_NEAR(found[i].end, c.spans[i].end, 1e-9) << c.name;
        }
    }

    // A run to the end stops at the last whole frame, never beyond the duration.
    std::vector<float> tail = envelope(3, {{2.0, 3.0}});
    EXPECT_EQ(SoundProfile::speechSpans(tail, {}, 3.013), (std::vector<Span>{{2.0, 3.0}}));
    EXPECT_EQ(SoundProfile::speechSpans(tail, {}, 2.99).back().end, 2.99);

    // Nothing, digital silence, and an even level (all of it above the adaptive threshold).
    EXPECT_TRUE(SoundProfile::speechSpans({}, {}, 0).empty());
    EXPECT_TRUE(SoundProfile::speechSpans(std::vector<float>(100, 0.0f), {}, 2).empty());
    EXPECT_EQ(SoundProfile::speechSpans(std::vector<float>(100, 1e-4f), {}, 2),
              (std::vector<Span>{{0, 2}}));
    // The threshold never drops below -58 dB: a run at -60 dB among -80 dB is not speech.
    std::vector<float> faint(100, 1e-8f);
    for (int k = 20; k < 60; ++k) faint[k] = 1e-6f;
    EXPECT_TRUE(SoundProfile::speechSpans(faint, {}, 2).empty());
}

TEST(SoundProfileSpeech, TheClassifierConfirmsFrames) {
    // Loud from 1.0 to 2.0 s. Frame k looks at windows ⌊k / 25⌋ and the one before it: with
    // speech heard only in window 1 (0.5 to 1.5 s), frames from 1.0 to 1.5 s stay voiced.
    const std::vector<float> frames = envelope(3, {{1.0, 2.0}});
    std::vector<Heard> heard;
    for (int w = 0; w < 5; ++w) heard.push_back({w * 0.5, w == 1 ? 0.4 : 0.39, 0});
    EXPECT_EQ(SoundProfile::speechSpans(frames, heard, 3), (std::vector<Span>{{1.0, 1.5}}));
    // Frames past the last window use the last one.
    heard = {{0, 0, 0}, {0.5, 0.9, 0}};
    EXPECT_EQ(SoundProfile::speechSpans(frames, heard, 3), (std::vector<Span>{{1.0, 2.0}}));
}

class SoundProfileFiles : public ::testing::Test {
protected:
    testing::ScratchFolder folder;
};

TEST_F(SoundProfileFiles, AnalysisOfSinesSilenceAndBrokenFiles) {
    std::vector<float> sine;
    appendSine(sine, 3, 997, -20);
    appendSilence(sine, 0.5);
    const fs::path sineFile = folder.path() / "sine.wav";
    testing::writeStereo(sineFile, sine);
    const SoundProfile profile = SoundProfile::analyze(sineFile);
    EXPECT_EQ(profile.version, 2);
    EXPECT_DOUBLE_EQ(profile.duration, 3.5);
    EXPECT_NEAR(profile.peak, -20, 0.01);
    ASSERT_TRUE(profile.loudness);
    EXPECT_NEAR(*profile.loudness, peerLoudness(sine), 0.1);
    EXPECT_GE(profile.musicShare, 0);
    EXPECT_LE(profile.musicShare, 1);
    EXPECT_LE(profile.speechShare, 1);

    const fs::path silenceFile = folder.path() / "silence.wav";
    std::vector<float> silence;
    appendSilence(silence, 2);
    testing::writeStereo(silenceFile, silence);
    const SoundProfile quiet = SoundProfile::analyze(silenceFile);
    EXPECT_EQ(quiet.peak, -120);
    EXPECT_TRUE(quiet.speech.empty());
    EXPECT_EQ(quiet.speechShare, 0);
    EXPECT_EQ(quiet.musicShare, 0);
    EXPECT_FALSE(quiet.loudness);
    EXPECT_FALSE(quiet.speechLoudness);

    // A movie without sound, a file that is not media, and a sound file with no sample yet.
    try {
        SoundProfile::analyze(testing::MediaFixtures::get("wide-pixels.mp4"));
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.message(), "This clip has no sound.");
    }
    const fs::path text = folder.path() / "notes.wav";
    std::ofstream(text) << "not a sound";
    EXPECT_THROW(SoundProfile::analyze(text), MediaError);
    const fs::path empty = folder.path() / "empty.wav";
    testing::writeStereo(empty, {});
    try {
        SoundProfile::analyze(empty);
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_TRUE(std::string(error.message()).starts_with("Couldn't read the sound: "))
            << error.message();
    }
}

TEST_F(SoundProfileFiles, SpeechSpansCoverSpeechAndNotTones) {
    const std::vector<float> spoken = testing::speak(
        folder.path(), "The quick brown fox jumps over the lazy dog, and then it runs away.");
    ASSERT_FALSE(spoken.empty());
    const double speechStart = 2, speechEnd = 2 + double(spoken.size() / 2) / 48000;
    const double notesStart = speechEnd + 1, notesEnd = notesStart + 5;
    std::vector<float> mix;
    appendSilence(mix, 2);
    mix.insert(mix.end(), spoken.begin(), spoken.end());
    appendSilence(mix, 1);
    appendNotes(mix, 5);
    appendSilence(mix, 1);
    const fs::path file = folder.path() / "talk.wav";
    testing::writeStereo(file, mix);

    const SoundProfile profile = SoundProfile::analyze(file);
    ASSERT_FALSE(profile.speech.empty());
    double covered = 0;
    for (const Span& span : profile.speech) {
        EXPECT_GE(span.start, speechStart - 0.05);
        EXPECT_LE(span.end, speechEnd + 0.35);
        EXPECT_TRUE(span.end <= notesStart || span.start >= notesEnd);
        covered += span.end - span.start;
    }
    EXPECT_GT(covered, 0.7 * (speechEnd - speechStart));
    EXPECT_NEAR(profile.speechShare, covered / profile.duration, 1e-9);
    EXPECT_GT(profile.musicShare, 0.2);
    ASSERT_TRUE(profile.speechLoudness);
    ASSERT_TRUE(profile.loudness);

    // The classifier alone: speech windows over the speech, music over the notes.
    const std::vector<Heard> heard = SoundProfile::classify(file);
    ASSERT_FALSE(heard.empty());
    EXPECT_DOUBLE_EQ(heard[1].time, 0.5);
    for (const Heard& window : heard) {
        if (window.time >= notesStart && window.time + 1 <= notesEnd) {
            EXPECT_LT(window.speech, 0.4) << window.time;
            EXPECT_GE(window.music, 0.5) << window.time;
        }
        if (window.time + 1 <= speechStart - 0.1) EXPECT_EQ(window.speech, 0) << window.time;
    }
    // Where classification fails, nothing is heard.
    EXPECT_TRUE(SoundProfile::classify(folder.path() / "missing.wav").empty());
}

}  // namespace
}  // namespace pelmora
