// The sound side of a composition build over real files: which clips sound and where, which
// sound profiles are loaded, and what each sound track's mixer input carries.

#include <gtest/gtest.h>

#include <cmath>

#include "sound/SoundProfiles.h"
#include "video/BuilderFixtures.h"
#include "video/CompositionBuilder.h"

namespace pelmora {
namespace {

using namespace CompositionBuilder;
using testing::BuilderMedia;
using testing::lane;
using testing::mediaClip;
using testing::montage;

constexpr MediaTicks kSoundSecond = kMediaTicksPerSecond;

// A profile of speech from `from` to `to` in a file, stored in the profile cache so that no
// analysis runs for it.
void storeSpeech(const Asset& asset, double from, double to, double speechLoudness) {
    SoundProfile profile;
    profile.duration = 6;
    profile.speech = {{from, to}};
    profile.speechShare = 1;
    profile.loudness = speechLoudness;
    profile.speechLoudness = speechLoudness;
    profile.peak = -3;
    SoundProfiles::shared().storeProfile(profile, asset.id);
}

TEST(CompositionSound, ProfilesAreLoadedOnlyWhereDuckingOrVoiceCleanUpNeedThem) {
    struct Case {
        std::string name;
        std::function<Project()> project;
        std::size_t analyses;
        std::size_t soundTracks;
    };
    auto voiced = [](const Asset& asset, double amount, double volume = 1) {
        Clip clip = mediaClip(asset, 0, 1);
        clip.voice = VoiceClean{amount};
        clip.volume = volume;
        return clip;
    };
    const std::vector<Case> cases = {
        {"no ducking, no clean-up",
         [] {
             return montage(
                 {lane(TrackKind::audio, {mediaClip(BuilderMedia::asset("short.wav"), 0, 1)})});
         },
         0, 1},
        {"music ducked under a speech clip",
         [] {
             Clip music = mediaClip(BuilderMedia::asset("short.wav"), 0, 1);
             music.duck = Duck{-12};
             const Clip speech = mediaClip(BuilderMedia::asset("short.wav"), 0, 1);
             return montage({lane(TrackKind::audio, {speech}), lane(TrackKind::audio, {music})});
         },
         1, 2},
        {"one asset twice",
         [&] {
             const Asset asset = BuilderMedia::asset("short.wav");
             return montage({lane(TrackKind::audio, {voiced(asset, 1), voiced(asset, 1)})});
         },
         1, 2},
        {"clean-up on a muted track",
         [&] {
             Track muted = lane(TrackKind::audio, {voiced(BuilderMedia::asset("short.wav"), 1)});
             muted.isMuted = true;
             return montage({muted});
         },
         0, 0},
        {"clean-up at volume 0",
         [&] {
             return montage(
                 {lane(TrackKind::audio, {voiced(BuilderMedia::asset("short.wav"), 1, 0)})});
         },
         0, 0},
        {"clean-up of an asset known to be silent",
         [&] {
             return montage(
                 {lane(TrackKind::overlay, {voiced(BuilderMedia::asset("silent.mp4"), 1)})});
         },
         0, 0},
        {"clean-up at amount 0",
         [&] {
             return montage(
                 {lane(TrackKind::audio, {voiced(BuilderMedia::asset("short.wav"), 0)})});
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Project project = c.project();
        const std::size_t before = SoundProfiles::shared().startedAnalyses();
        const Output output = build(project, nullptr, 1);
        EXPECT_EQ(SoundProfiles::shared().startedAnalyses() - before, c.analyses);
        EXPECT_EQ(output.audioMix->inputParameters.size(), c.soundTracks);
        std::size_t soundTracks = 0;
        for (const CompositionTrack& track : output.composition->tracks()) {
            if (track.kind() != CompositionMediaKind::audio) continue;
            ++soundTracks;
            EXPECT_GT(track.end(), 0);  // never an empty sound track
        }
        EXPECT_EQ(soundTracks, c.soundTracks);
    }
}

TEST(CompositionSound, MusicDipsUnderSpeechOfAnotherTrack) {
    const Asset speech = BuilderMedia::asset("tone.wav");
    storeSpeech(speech, 2, 4, -20);
    Clip music = mediaClip(BuilderMedia::asset("tone.wav"), 0, 6);
    music.duck = Duck{-12};
    const Output output = build(montage({lane(TrackKind::audio, {mediaClip(speech, 0, 6)}),
                                         lane(TrackKind::audio, {music})}),
                                nullptr, 1);
    const auto& inputs = output.audioMix->inputParameters;
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_NEAR(inputs[1].volume.volumeAt(0.5), 1, 1e-6);
    EXPECT_NEAR(inputs[1].volume.volumeAt(3), std::pow(10, -12.0 / 20), 1e-3);
    // The speech itself is not ducked.
    EXPECT_NEAR(inputs[0].volume.volumeAt(3), 1, 1e-6);
}

TEST(CompositionSound, SpeedChangesTheSoundingLengthAndTheEnvelope) {
    // 4 s at speed 2 from 1 s into a 6 s file: 5 s of source, 2.5 s of sound.
    const Asset tone = BuilderMedia::asset("tone.wav");
    storeSpeech(tone, 0, 6, -25);
    Clip clip = mediaClip(tone, 1, 4, 1);
    clip.speed = 2;
    clip.fadeOut = 1;
    clip.voice = VoiceClean{1.5};
    const Output output = build(montage({lane(TrackKind::audio, {clip})}), nullptr, 1);
    ASSERT_EQ(output.audioMix->inputParameters.size(), 1u);
    const AudioMixInputParameters& input = output.audioMix->inputParameters[0];
    const CompositionTrack& track = *output.composition->track(input.trackID);
    EXPECT_EQ(track.end(), *ticksFromSeconds(3.5));
    const CompositionEdit* edit = track.editAt(2 * kSoundSecond);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->source, (TickRange{1 * kSoundSecond, 5 * kSoundSecond}));
    EXPECT_EQ(edit->target, (TickRange{1 * kSoundSecond, *ticksFromSeconds(2.5)}));

    // The fade ends where the sound ends, not where the clip does.
    ASSERT_FALSE(input.volume.empty());
    const auto& last = input.volume.events().back();
    EXPECT_EQ(last.start + last.duration, *ticksFromSeconds(3.5));
    EXPECT_NEAR(input.volume.volumeAt(3), 0.5, 1e-3);

    // The voice span covers the sound: amount at most 1, trimmed to -19 LUFS.
    ASSERT_NE(input.tap, nullptr);
    ASSERT_EQ(input.tap->spans().size(), 1u);
    EXPECT_EQ(input.tap->spans()[0], (VoiceProcessor::Span{1, 3.5, 1, 6}));
    EXPECT_TRUE(input.keepsPitch);
}

TEST(CompositionSound, EveryTrackKeepsPitchAndOnlyVoiceTracksGetATap) {
    const Asset tone = BuilderMedia::asset("tone.wav");
    const Asset movie = BuilderMedia::asset("movie.mp4");
    Clip cleaned = mediaClip(tone, 0, 2);
    cleaned.voice = VoiceClean{0.5};
    Clip ramped = mediaClip(movie, 0, 2);
    ramped.speedRamp = SpeedRamp{{{0, 1}, {1, 2}}, std::nullopt};
    Track hidden = lane(TrackKind::overlay, {mediaClip(movie, 1, 2)});
    hidden.isHidden = true;
    const Output output = build(
        montage({lane(TrackKind::audio, {cleaned}), lane(TrackKind::audio, {mediaClip(tone, 0, 3)}),
                 lane(TrackKind::overlay, {ramped}), hidden}),
        nullptr, 1);
    const auto& inputs = output.audioMix->inputParameters;
    ASSERT_EQ(inputs.size(), 4u);
    for (const auto& input : inputs) {
        EXPECT_TRUE(input.keepsPitch);
        EXPECT_EQ(output.composition->track(input.trackID)->kind(), CompositionMediaKind::audio);
    }
    ASSERT_NE(inputs[0].tap, nullptr);
    // The asset was analysed for its loudness, once, by the build.
    const std::optional<SoundProfile> analysed = SoundProfiles::shared().lookupProfile(tone.id);
    ASSERT_TRUE(analysed);
    EXPECT_EQ(inputs[0].tap->spans()[0],
              (VoiceProcessor::Span{0, 2, 0.5, VoiceClean::trim(analysed)}));
    EXPECT_EQ(inputs[1].tap, nullptr);
    // The ramped clip's sound lies in pieces over its 2 s; the hidden track still sounds.
    const CompositionTrack& rampedSound = *output.composition->track(inputs[2].trackID);
    EXPECT_EQ(rampedSound.edits().size(), 30u);
    EXPECT_NEAR(static_cast<double>(rampedSound.end()), 2.0 * kSoundSecond, 10);
    EXPECT_EQ(output.composition->track(inputs[3].trackID)
                  ->editAt(1 * kSoundSecond)
                  ->sourceTimeAt(1 * kSoundSecond),
              0);
    for (std::size_t k = 1; k < inputs.size(); ++k)
        EXPECT_LT(inputs[k - 1].trackID, inputs[k].trackID);
}

TEST(CompositionSound, ClipsWithoutSoundAddNoTrack) {
    // A sound clip whose file has no sound, a video whose asset is known to be silent, a video
    // the library does not know and a clip too short to sound.
    const Asset soundless = BuilderMedia::asset("silent.mp4", true);
    Asset unknown = Asset::make(AssetKind::video, "elsewhere", "elsewhere.mp4");
    Clip audioOfSoundless = mediaClip(soundless, 0, 2);
    audioOfSoundless.layer.content = LayerContent::audio(MediaContent{soundless.id});
    const Output output = build(
        montage({lane(TrackKind::audio, {audioOfSoundless}),
                 lane(TrackKind::overlay, {mediaClip(BuilderMedia::asset("silent.mp4"), 0, 2)}),
                 lane(TrackKind::audio, {mediaClip(unknown, 0, 2)}),
                 lane(TrackKind::audio, {mediaClip(BuilderMedia::asset("short.wav"), 0, 0.005)})}),
        nullptr, 1);
    EXPECT_FALSE(output.composition->hasTrack(CompositionMediaKind::audio));
    EXPECT_TRUE(output.audioMix->inputParameters.empty());
}

}  // namespace
}  // namespace pelmora
