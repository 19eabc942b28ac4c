/*
 * Plays hand-built compositions and compares the decoded pictures and rendered sound with values
 * known from the test media. The film's grey level equals its frame index, so a pixel tells which
 * source frame was shown; the tone's pitch and peak do the same for sound. Picture tests read
 * tracks through CompositionVideoReader or whole frames through CompositionFrameSource. Sound
 * tests build a composition and a mix, render them through a new CompositionSoundRenderer and
 * measure the samples. Track ids are used as plain numbers, counted from 1 in the order the tracks
 * are added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "video/CompositionPlayback.h"
#include "video/MontageFixtures.h"
#include "video/PlaybackMedia.h"

namespace pelmora {
namespace {

using testing::PlaybackMedia;

constexpr MediaTicks kSecond = kMediaTicksPerSecond;
// The film runs at 30 frames a second, so n * kFrame is the start of its frame n.
constexpr MediaTicks kFrame = kSecond / 30;

const std::filesystem::path& grey() {
    return PlaybackMedia::get("grey.mp4");
}
const std::filesystem::path& tone() {
    return PlaybackMedia::get("tone.wav");
}

// The grey level of a decoded frame's centre; -1 without a frame.
int greyAt(const std::unordered_map<std::int32_t, QImage>& frames, std::int32_t track) {
    // A track that shows nothing is missing from the map, which is how gaps reach the caller.
    const auto found = frames.find(track);
    if (found == frames.end()) return -1;
    EXPECT_EQ(found->second.format(), QImage::Format_ARGB32_Premultiplied);
    return qGreen(found->second.pixel(32, 32));
}

// For example {kFrame, 31}: one frame into the timeline the reader must show source frame 31,
// whose grey level is also 31.
struct FrameCase {
    MediaTicks t;
    int grey;  // the frame index shown, -1 for none
};

// One reader serves the whole list, so each request starts from the position the last one left.
// The order of the cases is therefore part of the test.
void expectFrames(CompositionVideoReader& reader, std::int32_t track,
                  const std::vector<FrameCase>& cases) {
    for (const FrameCase& c : cases) {
        const auto frames = reader.framesAt(c.t, {track});
        if (c.grey < 0) {
            EXPECT_FALSE(frames.count(track)) << "t " << c.t;
        } else {
            // One level either way is allowed for encoding; the neighbouring frame differs by just
            // that much, so errors of two frames or more are caught.
            EXPECT_NEAR(greyAt(frames, track), c.grey, 1) << "t " << c.t;
        }
    }
}

TEST(CompositionPlaybackTest, FramesFollowTrimsSpeedsRampsAndGaps) {
    auto composition = std::make_shared<Composition>();
    // Track 1: a clip trimmed by 1 s, then (after a gap) the start of the file at twice the
    // speed.
    CompositionTrack& trimmed = composition->addTrack(CompositionMediaKind::video);
    // Ranges are start and length: source 1 s to 2 s goes to time 0, so the track opens on frame
    // 30.
    trimmed.insertSource(grey(), {kSecond, kSecond}, 0);
    trimmed.insertEmpty({kSecond, kSecond / 2});
    trimmed.insertSource(grey(), {0, 2 * kSecond}, 3 * kSecond / 2);
    // Squeezes the 2 s just inserted into 1 s, so the track ends at 2.5 s. Ten frames after 1.5 s
    // the source is at frame 20.
    trimmed.scale({3 * kSecond / 2, 2 * kSecond}, kSecond);
    // Track 2: a ramp in pieces, 1x for 0.5 s then 2x, after a lead gap of 0.5 s.
    CompositionTrack& ramp = composition->addTrack(CompositionMediaKind::video);
    ramp.insertEmpty({0, kSecond / 2});
    ramp.insertSource(grey(), {0, kSecond / 2}, kSecond / 2);
    ramp.insertSource(grey(), {kSecond / 2, kSecond}, kSecond);
    // Only the second piece is scaled. It starts at source frame 15, so two frames after 1 s show
    // 15 + 4 = 19, and fourteen show 15 + 28 = 43.
    ramp.scale({kSecond, kSecond}, kSecond / 2);
    composition->addTrack(CompositionMediaKind::audio).insertSource(tone(), {0, kSecond}, 0);

    CompositionVideoReader reader(composition);
    expectFrames(reader, 1,
                 {{0, 30},
                  {kFrame, 31},
                  {5 * kFrame + kFrame / 2, 35},  // between frames: the one on screen
                  {29 * kFrame, 59},
                  {3 * kFrame, 33},        // backwards
                  {kSecond + kFrame, -1},  // the gap
                  {3 * kSecond / 2, 0},
                  {3 * kSecond / 2 + 10 * kFrame, 20},
                  {3 * kSecond / 2 + 29 * kFrame, 58},
                  {5 * kSecond / 2, -1}});  // past the end
    expectFrames(reader, 2,
                 {{0, -1},
                  {kSecond / 2 + 3 * kFrame, 3},
                  {kSecond + 2 * kFrame, 19},
                  {kSecond + 14 * kFrame, 43},
                  {3 * kSecond / 2, -1}});

    // Both tracks at once; a sound track or an unknown one has no picture.
    const auto both = reader.framesAt(kSecond / 2 + 3 * kFrame, {1, 2, 3, 9});
    EXPECT_EQ(both.size(), 2u);
    EXPECT_NEAR(greyAt(both, 1), 48, 1);
    EXPECT_NEAR(greyAt(both, 2), 3, 1);
    EXPECT_EQ(both.at(1).size(), QSize(64, 64));
}

TEST(CompositionPlaybackTest, FrameSourceComposesDecodedFrames) {
    Project project = testing::canvas(64, 64);
    Clip clip = testing::videoClip({{0, 0}, {64, 64}}, 0, 2);
    project.timeline.tracks = {testing::track(TrackKind::video, {clip}, true)};
    // Ties the clip to composition track 1, the track added below; the instruction names the same
    // id.
    const auto plan = RenderPlan::make(project, 1, {{clip.id, 1}});

    auto composition = std::make_shared<Composition>();
    composition->addTrack(CompositionMediaKind::video).insertSource(grey(), {kSecond, kSecond}, 0);
    auto video = std::make_shared<VideoComposition>();
    video->width = 64;
    video->height = 64;
    video->frameRate = 30;
    // Times are start and length in seconds. The second instruction covers 1 s to 2 s with no
    // source tracks, though the plan's clip lasts the full 2 s.
    video->instructions = {std::make_shared<PLInstruction>(CompositionTimeRange{0, 1},
                                                           std::vector<std::int32_t>{1}, plan),
                           std::make_shared<PLInstruction>(CompositionTimeRange{1, 1},
                                                           std::vector<std::int32_t>{}, plan)};

    CompositionFrameSource source(composition, video);
    // Forward (with decoding ahead), then back, then a span without sources.
    for (const int k : {0, 1, 2, 3, 10, 11, 29, 4}) {
        const CompositionResult result = source.frameAt(k / 30.0);
        ASSERT_TRUE(std::holds_alternative<QImage>(result)) << k;
        const QImage& frame = std::get<QImage>(result);
        EXPECT_EQ(frame.size(), QSize(64, 64));
        // The source was inserted from 1 s, so timeline frame k is film frame 30 + k.
        EXPECT_NEAR(qGreen(frame.pixel(32, 32)), 30 + k, 2) << k;
    }
    const CompositionResult black = source.frameAt(1.5);
    ASSERT_TRUE(std::holds_alternative<QImage>(black));
    EXPECT_EQ(qGreen(std::get<QImage>(black).pixel(32, 32)), 0);

    // Without instructions there is nothing to draw at any time, and the answer is an error value,
    // not a black picture.
    CompositionFrameSource empty(composition, std::make_shared<VideoComposition>());
    EXPECT_TRUE(std::holds_alternative<CompositorError>(empty.frameAt(0)));
}

// --- Sound ---------------------------------------------------------------------------------

constexpr int kRate = CompositionSoundRenderer::kSampleRate;

// Each call uses a new renderer, so results do not depend on earlier renders. The samples come
// back interleaved, left then right, two floats per frame.
std::vector<float> render(const std::shared_ptr<Composition>& composition,
                          const std::shared_ptr<CompositionAudioMix>& mix, double seconds,
                          MediaTicks from = 0) {
    CompositionSoundRenderer renderer(composition, mix);
    if (from) renderer.seek(from);
    std::vector<float> out(std::size_t(seconds * kRate) * 2);
    // Odd buffer sizes, as an audio device may ask.
    for (std::size_t done = 0; done < out.size() / 2;) {
        const std::size_t n = std::min<std::size_t>(1000, out.size() / 2 - done);
        // Counts are in frames but the buffer is in floats, hence the factor of two in the offset.
        renderer.render(out.data() + done * 2, n);
        done += n;
    }
    return out;
}

// The largest |sample| of the left channel over [from, to) seconds.
float peak(const std::vector<float>& s, double from, double to) {
    // Reads only even indexes, the left channel. The caller must keep the end within the rendered
    // length, as nothing is checked here.
    float p = 0;
    for (auto i = std::size_t(from * kRate); i < std::size_t(to * kRate); ++i)
        p = std::max(p, std::abs(s[2 * i]));
    return p;
}

// The frequency of the left channel over [from, to) by counting upward zero crossings.
double frequency(const std::vector<float>& s, double from, double to) {
    // A steady tone crosses upwards once per cycle. The loop starts one sample late because it
    // looks back at the sample before; a crossing missed at the edge shifts the result by less
    // than 1 Hz over 1.3 s.
    int crossings = 0;
    for (auto i = std::size_t(from * kRate) + 1; i < std::size_t(to * kRate); ++i)
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) ++crossings;
    return crossings / (to - from);
}

// The tracks are identical and start together, so their samples line up and their sum can be
// predicted exactly.
std::shared_ptr<Composition> toneComposition(int tracks = 1) {
    auto composition = std::make_shared<Composition>();
    for (int i = 0; i < tracks; ++i)
        composition->addTrack(CompositionMediaKind::audio)
            .insertSource(tone(), {0, 3 * kSecond}, 0);
    return composition;
}

// Holds parameters for a single track; the id must be set by the caller, or they will not reach
// the track meant.
std::shared_ptr<CompositionAudioMix> mixOf(AudioMixInputParameters parameters) {
    auto mix = std::make_shared<CompositionAudioMix>();
    mix->inputParameters.push_back(std::move(parameters));
    return mix;
}

TEST(CompositionPlaybackTest, SoundFollowsVolumesAndSums) {
    AudioMixInputParameters parameters;
    parameters.trackID = 1;
    parameters.volume.setVolumeRamp(0, 1, 0, kSecond);  // 0 to 1 over the first second
    parameters.volume.setVolume(0.25f, 2 * kSecond);    // a step at 2 s
    const auto shaped = render(toneComposition(), mixOf(parameters), 3);
    // The tone peaks at 0.5. While the volume rises, the loudest sample is at the window's end:
    // 0.26 of full volume there gives 0.13.
    EXPECT_NEAR(peak(shaped, 0.24, 0.26), 0.5 * 0.26, 0.01);
    EXPECT_NEAR(peak(shaped, 0.74, 0.76), 0.5 * 0.76, 0.01);
    EXPECT_NEAR(peak(shaped, 1.2, 1.9), 0.5, 0.01);
    // 0.5 times the volume of 0.25 is 0.125.
    EXPECT_NEAR(peak(shaped, 2.0, 2.9), 0.125, 0.005);
    // Sample-accurate: the step lands on its sample.
    EXPECT_GT(peak(shaped, 2.0 - 0.003, 2.0), 0.4);
    // 3 ms hold more than one cycle of 440 Hz (about 2.3 ms), so both windows contain a full peak.
    // A step that came late would leave a sample near 0.5 in this one.
    EXPECT_LE(peak(shaped, 2.0, 2.003), 0.1251);

    // Two tracks without parameters sum; past their end, silence.
    const auto one = render(toneComposition(1), nullptr, 3.5);
    const auto two = render(toneComposition(2), nullptr, 3.5);
    EXPECT_NEAR(peak(one, 0, 3), 0.5, 0.01);
    // The odd stride lands on left and right samples in turn, so both channels are checked.
    for (std::size_t i = 0; i < one.size(); i += 97) ASSERT_FLOAT_EQ(two[i], 2 * one[i]) << i;
    EXPECT_EQ(peak(two, 3.0, 3.5), 0.0f);

    // A seek lands on the same samples as playing through.
    const auto seeked = render(toneComposition(1), nullptr, 1, kSecond + kSecond / 2);
    // The seek was to 1.5 s, so sample i matches the full render 1.5 s further on, two floats per
    // frame.
    for (std::size_t i = 0; i < seeked.size(); i += 89)
        ASSERT_FLOAT_EQ(seeked[i], one[i + std::size_t(1.5 * kRate) * 2]) << i;
}

TEST(CompositionPlaybackTest, SpeedChangesKeepPitchAndGapsAreSilent) {
    for (const bool keepsPitch : {true, false}) {
        SCOPED_TRACE(keepsPitch);
        auto composition = std::make_shared<Composition>();
        CompositionTrack& track = composition->addTrack(CompositionMediaKind::audio);
        track.insertEmpty({0, kSecond / 2});
        track.insertSource(tone(), {0, 3 * kSecond}, kSecond / 2);
        // 3 s of tone now fill 0.5 s to 2 s.
        track.scale({kSecond / 2, 3 * kSecond}, 3 * kSecond / 2);  // twice as fast
        AudioMixInputParameters parameters;
        parameters.trackID = 1;
        parameters.keepsPitch = keepsPitch;
        const auto out = render(composition, mixOf(parameters), 2.5);
        EXPECT_EQ(peak(out, 0, 0.5), 0.0f);
        // At double speed the tone would rise from 440 to 880 Hz; keeping the pitch holds it at
        // 440. The window stays 0.1 s clear of both ends.
        EXPECT_NEAR(frequency(out, 0.6, 1.9), keepsPitch ? 440 : 880, 8);
        EXPECT_NEAR(peak(out, 0.6, 1.9), 0.5, 0.05);
        // Half as long: silent from 2 s on.
        EXPECT_EQ(peak(out, 2.01, 2.5), 0.0f);
    }
}

TEST(CompositionPlaybackTest, VoiceTapWorksOnlyInsideItsSpans) {
    AudioMixInputParameters plain;
    plain.trackID = 1;
    // A copy, so the two renders differ in nothing but the tap.
    AudioMixInputParameters cleaned = plain;
    // The span runs from 1 s to 2 s of the timeline.
    cleaned.tap = VoiceProcessor::makeTap({{1.0, 2.0, 1, 6}});
    const auto before = render(toneComposition(), mixOf(plain), 3);
    const auto after = render(toneComposition(), mixOf(cleaned), 3);
    auto differs = [&](double from, double to) {
        // Walks every float, so a change in either channel counts. The comparison is exact:
        // outside the span the tap must pass samples through bit for bit.
        for (auto i = std::size_t(from * kRate) * 2; i < std::size_t(to * kRate) * 2; ++i)
            if (before[i] != after[i]) return true;
        return false;
    };
    // The span may take effect up to the tolerance early, so the untouched part ends that much
    // before 1 s.
    EXPECT_FALSE(differs(0, 1.0 - VoiceProcessor::spanTolerance));
    // Processing must be heard within the first millisecond, and the check at 2 s below shows it
    // does not run on.
    EXPECT_TRUE(differs(1.0, 1.001));
    EXPECT_TRUE(differs(1.5, 1.999));
    EXPECT_FALSE(differs(2.0, 3.0));
    // The shared tap itself was left alone.
    EXPECT_EQ(cleaned.tap->current(), -1);
}

}  // namespace
}  // namespace pelmora
