// The montage review of a 3-minute montage (30 shots, 120 captions): without listening, per
// rendered frame (placement renders one per words piece, contrast one per tested piece); with
// listening, beside the sound export alone plus libebur128 on its file, in the same run.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <ebur128.h>

#include "model/Asset.h"
#include "model/Project.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "study/VideoChecks.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// At these values a shot lasts 180 / 30 = 6 s and a caption 180 / 120 = 1.5 s. kLength is a
// double, so the divisions by the int counts below keep their fraction.
constexpr int kShots = 30;
constexpr int kCaptions = 120;
constexpr double kLength = 180;

// The first call creates the folder and sets PELMORA_HOME before it asks for fixedDataFolder();
// later calls return the same reference. Code that needs the data folder must therefore run after
// this function.
const fs::path& benchDataFolder() {
    static const fs::path& root = []() -> const fs::path& {
        static std::string folder = (fs::temp_directory_path() / "pelmora-bench-review").string();
        fs::create_directories(folder);
        ::setenv("PELMORA_HOME", folder.c_str(), 1);
        return fixedDataFolder();
    }();
    return root;
}

// A 3-minute tone as a library asset.
const Asset& toneAsset() {
    // The static initialiser runs ffmpeg once per process, so every project with sound shares one
    // asset id and one file.
    static const Asset asset = [] {
        Asset made;
        made.kind = AssetKind::audio;
        made.name = "tone";
        // The file on disk is named after the asset's own id, and the same name is stored in the
        // asset, so the two must change together.
        made.fileName = made.id.toString() + ".wav";
        made.hasAudio = true;
        made.duration = kLength;
        const fs::path file = benchDataFolder() / "Media" / made.fileName;
        fs::create_directories(file.parent_path());
        // The length is written out here as 180 and must stay equal to kLength, which is what the
        // asset declares as its duration.
        const std::string command = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=180 "
                                    "-ac 2 -ar 48000 '" + file.string() + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        // The asset is registered only after ffmpeg has succeeded, so the entry never points at a
        // file still to be written.
        AssetFiles::shared().put({made});
        return made;
    }();
    return asset;
}

// Builds shots on the project's first track, then a caption track and, on request, a music track.
// Both kinds of clip are laid end to end, so there is no gap or overlap in the 180 s.
Project threeMinutes(bool withSound) {
    Project project = Project::create(CanvasFormat{"tiktok", "TikTok", {1080, 1920}, "r", true});
    for (int i = 0; i < kShots; ++i) {
        Clip shot;
        // Red rises from 0.1 for the first shot to 0.68 for the last, which stays below 1 and
        // gives each shot its own colour.
        shot.layer.content = LayerContent::color(Fill::color(RGBA{0.1 + 0.02 * i, 0.3, 0.5, 1}));
        shot.layer.frame = {{0, 0}, {1080, 1920}};
        shot.start = i * kLength / kShots;
        shot.duration = kLength / kShots;
        shot.kenBurns = true;
        project.timeline.tracks.mutableAt(0).clips.push_back(shot);
    }
    Track captions;
    captions.kind = TrackKind::caption;
    for (int i = 0; i < kCaptions; ++i) {
        Clip clip;
        CaptionContent caption;
        // Word times count from the caption's start: 0, 0.3, 0.6 and 0.9 s. The last word ends at
        // 1.2 s, inside the 1.5 s the caption is shown.
        for (int w = 0; w < 4; ++w) caption.words.push_back({"word", w * 0.3, w * 0.3 + 0.3, std::nullopt});
        caption.style.size = 70;
        clip.layer.content = LayerContent::caption(caption);
        clip.layer.frame = {{90, 1300}, {900, 240}};
        clip.start = i * kLength / kCaptions;
        clip.duration = kLength / kCaptions;
        captions.clips.push_back(clip);
    }
    project.timeline.tracks.push_back(captions);
    // The tone is asked for only here, so the project without sound is built without running
    // ffmpeg.
    if (withSound) {
        Track music;
        music.kind = TrackKind::audio;
        Clip clip;
        clip.layer.content = LayerContent::audio(MediaContent{toneAsset().id});
        clip.duration = kLength;
        music.clips.push_back(clip);
        project.timeline.tracks.push_back(music);
    }
    return project;
}

void BM_ReviewWithoutSound(benchmark::State& state) {
    const Project project = threeMinutes(false);
    // One placement render per caption, one contrast render per tested caption (16).
    const double frames = kCaptions + 16;
    for (auto _ : state) benchmark::DoNotOptimize(VideoChecks::reviewNow(project, false));
    // The counter is an inverted rate: time divided by (iterations x frames / 1000), which gives
    // milliseconds per frame. With 136 frames, a review of 272 ms reads as 0.272 / 0.136 = 2.
    state.counters["ms_per_frame"] = benchmark::Counter(
        frames / 1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReviewWithoutSound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewWithSound(benchmark::State& state) {
    benchDataFolder();
    const Project project = threeMinutes(true);
    for (auto _ : state) benchmark::DoNotOptimize(VideoChecks::checkSoundNow(project));
}
BENCHMARK(BM_ReviewWithSound)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the landed sound export and libebur128 on its file.
void BM_SoundExportAndLibebur128(benchmark::State& state) {
    benchDataFolder();
    const Project project = threeMinutes(true);
    const fs::path file = benchDataFolder() / "peer.m4a";
    for (auto _ : state) {
        MontagePlayer::exportSound(project, file);
        // The raw output is interleaved 32-bit float, two channels at 48 kHz. It must match the
        // arguments of ebur128_init below, because the pipe carries no header to tell the meter
        // otherwise.
        const std::string command = "ffmpeg -v error -i '" + file.string() + "' -f f32le -ac 2 -ar 48000 -";
        FILE* pipe = ::popen(command.c_str(), "r");
        ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
        std::vector<float> buffer(2 * 4096);
        std::size_t read = 0;
        // One fread element is a stereo frame of two floats, so the result is a count of frames,
        // the unit ebur128_add_frames_float takes. Counting single floats would double it.
        while ((read = std::fread(buffer.data(), sizeof(float) * 2, 4096, pipe)) > 0)
            ebur128_add_frames_float(meter, buffer.data(), read);
        ::pclose(pipe);
        double loudness = 0;
        ebur128_loudness_global(meter, &loudness);
        ebur128_destroy(&meter);
        benchmark::DoNotOptimize(loudness);
    }
}
BENCHMARK(BM_SoundExportAndLibebur128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelmora
