// The sound checks: tones made here, the mix exported and measured, beside libebur128.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <ebur128.h>
#include <gtest/gtest.h>

#include "sound/SoundProfiles.h"
#include "study/ReviewFixtures.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using namespace testing;
using Kind = VideoCheck::Kind;
namespace fs = std::filesystem;

// The asset id is only written into the clip, not looked up, so tests that bring their own seams
// can pass a random one.
Clip audioClip(const Uuid& asset, double start, double duration) {
    Clip clip;
    clip.layer.name = "Sound";
    clip.layer.content = LayerContent::audio(MediaContent{asset});
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// How many "check-" files the temporary folder holds.
int checkFiles() {
    // Tests compare this count before and after a check rather than expect zero, as the shared
    // temporary folder may hold such files from another run.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        count += entry.path().filename().string().rfind("check-", 0) == 0;
    return count;
}

// libebur128's integrated loudness of the file as the ffmpeg tool decodes it.
double ebur128Loudness(const fs::path& file) {
    // Raw interleaved 32-bit floats, two channels at 48 kHz. The stream has no header, so these
    // numbers must agree with the ones given to ebur128_init.
    const std::string command =
        "ffmpeg -v error -i '" + file.string() + "' -f f32le -ac 2 -ar 48000 -";
    FILE* pipe = ::popen(command.c_str(), "r");
    // NaN is near nothing, so an EXPECT_NEAR on it fails instead of passing on a made-up level.
    if (!pipe) return std::nan("");
    ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_I);
    std::vector<float> buffer(2 * 4096);
    std::size_t read = 0;
    // One element is a whole stereo frame of 8 bytes, so read counts frames, the unit the meter
    // takes, and not single samples.
    while ((read = std::fread(buffer.data(), sizeof(float) * 2, 4096, pipe)) > 0)
        ebur128_add_frames_float(meter, buffer.data(), read);
    ::pclose(pipe);
    double loudness = std::nan("");
    ebur128_loudness_global(meter, &loudness);
    ebur128_destroy(&meter);
    return loudness;
}

// ffmpeg's sine source peaks at 1/8 of full scale, about -18 dBFS, and gainDb adds to that: -12
// gives about -30 dBFS, 18 reaches about 0.
std::optional<Asset> toneAsset(double seconds, double gainDb) {
    return madeAsset(AssetKind::audio,
                     "-f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                         " -af volume=" + std::to_string(gainDb) + "dB -ac 2 -ar 48000",
                     ".wav", true, seconds);
}

TEST(VideoReviewSound, SilentFilmsAndWhatDoesNotCountAsSound) {
    reviewDataFolder();
    const std::optional<Asset> mute = madeAsset(
        AssetKind::video, "-f lavfi -i color=c=gray:s=64x64:d=1 -c:v libx264 -pix_fmt yuv420p",
        ".mp4", false, 1, 64, 64);
    ASSERT_TRUE(mute);
    const std::optional<Asset> tone = toneAsset(1, -12);
    ASSERT_TRUE(tone);

    Project empty = reviewMontage(1080, 1920);
    // A project with nothing in it gets no finding, not even silent.
    EXPECT_TRUE(VideoChecks::checkSoundNow(empty).empty());

    struct Case {
        const char* name;
        std::function<void(Project&)> add;
    };
    const Case cases[] = {
        {"pictures and words", [](Project&) {}},
        {"a movie without sound", [&](Project& p) {
             // Built as a sound clip for its times, then given video content. It goes on an
             // overlay because the loop below puts a picture on the main track.
             Clip clip = audioClip(mute->id, 0, 1);
             clip.layer.content = LayerContent::video(MediaContent{mute->id});
             addTrack(p, TrackKind::overlay, {clip});
         }},
        {"volume 0.001", [&](Project& p) {
             Clip clip = audioClip(tone->id, 0, 1);
             // Not zero, but 20 * log10(0.001) = -60 dB, which counts as no sound.
             clip.volume = 0.001;
             addTrack(p, TrackKind::audio, {clip});
         }},
        {"a muted track", [&](Project& p) {
             // The flag is set before push_back, which stores a copy of the track in the project.
             Track track = trackOf(TrackKind::audio, {audioClip(tone->id, 0, 1)});
             track.isMuted = true;
             p.timeline.tracks.push_back(track);
         }},
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(1080, 1920);
        putOnMain(project, {pictureClip({0.2, 0.2, 0.2, 1}, fullFrame, 0, 10)});
        addTrack(project, TrackKind::text, {wordsClip("Words", {{100, 800}, {800, 200}}, 0, 10)});
        c.add(project);
        const auto found = VideoChecks::checkSoundNow(project);
        ASSERT_EQ(kindsOf(found), std::vector<Kind>{Kind::silent}) << c.name;
        EXPECT_EQ(found[0].id(), "silent  0");
        EXPECT_EQ(found[0].title, "This video has no sound");
        EXPECT_EQ(found[0].detail, "People stay longer with a voice or music. If silence is meant, "
                                   "there is nothing to do.");
    }
}

TEST(VideoReviewSound, MusicThatKeepsItsLevelUnderAVoice) {
    reviewDataFolder();
    // No files are made for these ids: the check works from the profiles stored under them below.
    // Random ids keep them apart from whatever else the shared store holds.
    const Uuid voice = Uuid::random(), music = Uuid::random();
    SoundProfile speaking;
    speaking.duration = 10;
    // Speech begins 1 s into the file. The voice clip starts at 3 s, so on the timeline the words
    // begin at 4 s.
    speaking.speech = {{1, 4}};
    speaking.speechShare = 0.8;
    speaking.loudness = -18;
    speaking.speechLoudness = -17;
    speaking.peak = -3;
    SoundProfile song;
    song.duration = 20;
    song.musicShare = 0.9;
    song.loudness = -14;
    song.peak = -1;
    SoundProfiles::shared().storeProfile(speaking, voice);
    SoundProfiles::shared().storeProfile(song, music);

    struct Case {
        double musicStart;
        bool ducked;
        std::optional<double> time;
    };
    // The time is where words and music first meet: 4 s when the music plays from 0, 5 s when it
    // comes in during the speech. With a duck set there is no finding, which the empty time stands
    // for.
    for (const Case& c : {Case{0, false, 4.0}, Case{5, false, 5.0}, Case{0, true, std::nullopt}}) {
        Project project = reviewMontage(1080, 1920);
        addTrack(project, TrackKind::audio, {audioClip(voice, 3, 6)});
        // Hides the profile of the same name: from here on, song is the clip.
        Clip song = audioClip(music, c.musicStart, 8);
        if (c.ducked) song.duck = Duck{-12};
        addTrack(project, TrackKind::audio, {song});
        const auto found = ofKind(VideoChecks::checkSoundNow(project), Kind::unbalanced);
        ASSERT_EQ(found.size(), c.time ? 1u : 0u) << c.musicStart;
        if (!c.time) continue;
        EXPECT_DOUBLE_EQ(found[0].time, *c.time);
        EXPECT_EQ(found[0].clips, std::vector<Uuid>{song.id});
        EXPECT_EQ(found[0].title, "The music doesn't make room for the voice");
        EXPECT_EQ(found[0].detail, "It keeps one level while someone speaks. Auto mix lowers it "
                                   "under the words and lets it come back in the pauses.");
    }
}

// A voice-over spoken by espeak-ng over a song that already lowers itself under voices: nothing
// in the mix keeps its level under the words, so there is nothing to report.
TEST(VideoReviewSound, AVoiceOverOverADuckedSongIsNoUnbalancedMusic) {
    const fs::path folder = reviewDataFolder();
    const fs::path spoken = folder / "voice-over-source.wav";
    // timeout ends a hung synthesis with a non-zero status, which fails the assertion below. The
    // sentences sit in single shell quotes, so they can't hold an apostrophe.
    const std::string speak =
        "timeout 60 espeak-ng -w '" + spoken.string() +
        "' 'Here is the beach where we spent the summer. The sea was warm and the days were long. "
        "We will go back next year, when the children are a little older.'";
    ASSERT_EQ(std::system(speak.c_str()), 0) << speak;
    std::optional<Asset> voice = madeAsset(AssetKind::audio, "-i '" + spoken.string() + "' -ac 2 -ar 48000",
                                           ".wav", true, 9);
    ASSERT_TRUE(voice);
    // Three notes pulsing on every half second: music, not speech.
    const std::optional<Asset> song = madeAsset(
        AssetKind::audio,
        "-f lavfi -i \"aevalsrc=exprs='0.2*(sin(2*PI*261.6*t)+sin(2*PI*329.6*t)+sin(2*PI*392*t))"
        "*(0.5+0.5*lt(mod(t\\,0.5)\\,0.12))':s=48000:d=12\" -ac 2",
        ".wav", true, 12);
    ASSERT_TRUE(song);

    Project project = reviewMontage(1080, 1920);
    putOnMain(project, {pictureClip({0.2, 0.2, 0.2, 1}, fullFrame, 0, 12)});
    Clip music = audioClip(song->id, 0, 12);
    music.duck = Duck{-12};  // "Lower under voices" on, as the inspector sets it
    addTrack(project, TrackKind::audio, {music});
    addTrack(project, TrackKind::audio, {audioClip(voice->id, 1, 8)});
    const auto found = ofKind(VideoChecks::checkSoundNow(project), Kind::unbalanced);
    // The message is evaluated only when the expectation fails, so found[0] isn't read while the
    // list is empty.
    EXPECT_TRUE(found.empty()) << found[0].title << " on " << found[0].clips[0].toString();
}

TEST(VideoReviewSound, TheExportedMixIsMeasuredAsLibebur128DoesAndLeavesNoFile) {
    reviewDataFolder();
    const std::optional<Asset> loud = toneAsset(4, 18);  // about 0 dBFS at its peaks
    ASSERT_TRUE(loud);
    Project project = reviewMontage(1080, 1920);
    putOnMain(project, {pictureClip({0.2, 0.2, 0.2, 1}, fullFrame, 0, 4)});
    // Two of them at once go past the ceiling.
    addTrack(project, TrackKind::audio, {audioClip(loud->id, 0, 4)});
    // The same file at the same time: the samples add up in step and double the level, about 6 dB
    // over a single tone.
    addTrack(project, TrackKind::audio, {audioClip(loud->id, 0, 4)});

    const int before = checkFiles();
    // The check deletes its own export, so the seam keeps a copy for libebur128 to measure
    // afterwards.
    fs::path kept = reviewDataFolder() / "kept-mix.m4a";
    std::optional<SoundProfile> measured;
    VideoChecks::SoundSeams seams = VideoChecks::SoundSeams::makeDefault();
    // The default functions are copied out before they are replaced, since the replacements call
    // them. Calling seams.exportMix from inside itself would never end.
    const auto exportMix = seams.exportMix;
    const auto analyze = seams.analyze;
    seams.exportMix = [&](const Project& p, const fs::path& file) {
        EXPECT_EQ(file.parent_path(), fs::temp_directory_path());
        EXPECT_EQ(file.filename().string().rfind("check-", 0), 0u);
        EXPECT_EQ(file.extension(), ".m4a");
        exportMix(p, file);
        fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    };
    seams.analyze = [&](const fs::path& file) {
        measured = analyze(file);
        return *measured;
    };
    const auto found = VideoChecks::checkSoundNow(project, seams);
    EXPECT_EQ(checkFiles(), before);
    ASSERT_TRUE(measured && measured->loudness);
    // Both meters read the same exported mix, one through the check and one through the kept copy.
    EXPECT_NEAR(*measured->loudness, ebur128Loudness(kept), 0.1);
    const auto peaks = ofKind(found, Kind::peaks);
    ASSERT_EQ(peaks.size(), 1u) << measured->peak;
    char peak[16];
    // The peak after an export can't be written down beforehand, so the expected text is built
    // from the measured one, with the same single decimal.
    std::snprintf(peak, sizeof peak, "%.1f", measured->peak);
    EXPECT_EQ(peaks[0].detail, std::string("Its loudest moment reaches ") + peak +
                                   " dBFS: on a phone that can crackle. Lower the loudest clip a "
                                   "little.");
}

TEST(VideoReviewSound, LevelsAndPeaksReadAsTheyAreWritten) {
    reviewDataFolder();
    struct Case {
        std::optional<double> loudness;
        double peak;
        std::vector<Kind> kinds;
        std::string detail;
    };
    // -20.0 and -20.4 both print as -20, yet only the second is quiet: the limit is applied before
    // rounding. In the same way a peak of -0.3 passes and -0.2 doesn't. With no loudness at all,
    // the peak is still judged.
    const Case cases[] = {
        {-20.0, -1, {}, ""},
        {-20.4, -1, {Kind::quiet},
         "The mix measures -20 LUFS; the apps play around -14. Auto mix brings the voices to -16."},
        {-9.6, -1, {Kind::loud},
         "The mix measures -10 LUFS; the apps turn down what is above about -14, and it loses its "
         "punch."},
        {-14, -0.3, {}, ""},
        {std::nullopt, -0.2, {Kind::peaks},
         "Its loudest moment reaches -0.2 dBFS: on a phone that can crackle. Lower the loudest clip "
         "a little."},
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(1080, 1920);
        addTrack(project, TrackKind::audio, {audioClip(Uuid::random(), 0, 4)});
        VideoChecks::SoundSeams seams;
        // Only creates an empty file at the path. The analysis below never opens it and takes its
        // levels from the case.
        seams.exportMix = [](const Project&, const fs::path& file) { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); };
        seams.analyze = [&](const fs::path&) {
            SoundProfile profile;
            profile.loudness = c.loudness;
            profile.peak = c.peak;
            return profile;
        };
        const auto found = VideoChecks::checkSoundNow(project, seams);
        ASSERT_EQ(kindsOf(found), c.kinds) << c.peak;
        if (c.kinds.empty()) continue;
        EXPECT_EQ(found[0].detail, c.detail);
        EXPECT_EQ(found[0].time, 0);
        EXPECT_TRUE(found[0].clips.empty());
    }
}

TEST(VideoReviewSound, LongFilmsAreNotMeasuredAndAFailedExportLeavesNoFile) {
    reviewDataFolder();
    int exports = 0;
    VideoChecks::SoundSeams seams;
    seams.exportMix = [&](const Project&, const fs::path& file) {
        ++exports;
        // Part of a file is on the disk before the throw, so the check has something to clean up
        // when the export fails.
        std::FILE* half = std::fopen(file.c_str(), "w");
        std::fputs("half a file", half);
        std::fclose(half);
        throw std::runtime_error("The disk is full");
    };
    seams.analyze = [](const fs::path&) -> SoundProfile { throw std::runtime_error("unreached"); };

    Project longFilm = reviewMontage(1080, 1920);
    // 20 minutes is past the length the check will measure, so it returns without an export.
    addTrack(longFilm, TrackKind::audio, {audioClip(Uuid::random(), 0, 1200)});
    EXPECT_TRUE(VideoChecks::checkSoundNow(longFilm, seams).empty());
    EXPECT_EQ(exports, 0);

    const int before = checkFiles();
    Project shortFilm = reviewMontage(1080, 1920);
    addTrack(shortFilm, TrackKind::audio, {audioClip(Uuid::random(), 0, 10)});
    // The exception doesn't reach the caller: a failed export gives no finding. The count of 1
    // below shows that this film did get as far as the export, unlike the long one.
    EXPECT_TRUE(VideoChecks::checkSoundNow(shortFilm, seams).empty());
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(checkFiles(), before);
}

}  // namespace
}  // namespace pelmora
