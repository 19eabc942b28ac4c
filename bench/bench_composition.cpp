// Building the montage composition of a 60-clip timeline (a main track of 30 video clips with
// transitions, 20 overlay clips, 5 of them speed-ramped, and 10 sound clips with voice
// clean-up), with the opened media cached as after any edit, and after a purge; against the
// peer: libavformat opening one of the same files and reading its stream information.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/DataFolder.h"
#include "platform/media/FFmpeg.h"
#include "sound/SoundProfiles.h"
#include "storage/AssetFiles.h"
#include "video/CompositionBuilder.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

struct Library {
    fs::path root;
    std::vector<Asset> movies;
    Asset tone;
    ~Library() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void run(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
}

// Three 20 s movies with sound and a 30 s tone in a data folder of the benchmark's own.
const Library& library() {
    static const Library made = [] {
        Library lib;
        std::string pattern = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        lib.root = pattern;
        ::setenv("PELMORA_HOME", (lib.root / "Pelmora").c_str(), 1);
        const fs::path media = fixedDataFolder() / "Media";
        fs::create_directories(media);
        std::vector<Asset> assets;
        for (int k = 0; k < 3; ++k) {
            const std::string name = "movie" + std::to_string(k) + ".mp4";
            run("-f lavfi -i testsrc=size=320x240:rate=30 -f lavfi -i "
                "sine=frequency=440:duration=20 "
                "-t 20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
                (media / name).string() + "'");
            Asset asset = Asset::make(AssetKind::video, name, name);
            asset.hasAudio = true;
            lib.movies.push_back(asset);
            assets.push_back(asset);
        }
        run("-f lavfi -i sine=frequency=440:duration=30 -c:a pcm_s16le '" +
            (media / "tone.wav").string() + "'");
        lib.tone = Asset::make(AssetKind::audio, "tone", "tone.wav");
        lib.tone.hasAudio = true;
        assets.push_back(lib.tone);
        AssetFiles::shared().replace(assets);
        // A known profile, so that voice clean-up trims without analysing during the runs.
        SoundProfile profile;
        profile.duration = 30;
        profile.loudness = -23;
        SoundProfiles::shared().storeProfile(profile, lib.tone.id);
        return lib;
    }();
    return made;
}

Clip clipOf(const Asset& asset, double start, double duration, double trimIn) {
    Clip clip;
    MediaContent content{asset.id};
    clip.layer.content = asset.kind == AssetKind::audio ? LayerContent::audio(content)
                                                        : LayerContent::video(content);
    clip.layer.frame = {0, 0, 1080, 1920};
    clip.start = start;
    clip.duration = duration;
    clip.trimIn = trimIn;
    return clip;
}

Project timeline() {
    const Library& lib = library();
    CanvasFormat format;
    format.size = {1080, 1920};
    Project project = Project::create(format);
    Track main, overlay, sound;
    main.isMain = true;
    overlay.kind = TrackKind::overlay;
    sound.kind = TrackKind::audio;
    for (int k = 0; k < 30; ++k) {
        Clip clip = clipOf(lib.movies[k % 3], k * 2.0, 2, 3);
        if (k > 0) clip.transition = Transition{TransitionKind::fade, 0.5};
        main.clips.push_back(clip);
    }
    for (int k = 0; k < 20; ++k) {
        Clip clip = clipOf(lib.movies[k % 3], k * 3.0, 2, 1);
        if (k % 4 == 0) clip.speedRamp = SpeedRamp::makePreset("bullet", 0.5);
        if (k % 4 == 1) clip.speed = 1.5;
        overlay.clips.push_back(clip);
    }
    for (int k = 0; k < 10; ++k) {
        Clip clip = clipOf(lib.tone, k * 6.0, 5, 2);
        clip.voice = VoiceClean{0.7};
        clip.fadeIn = 0.5;
        clip.fadeOut = 0.5;
        sound.clips.push_back(clip);
    }
    project.timeline.tracks = {main, overlay, sound};
    return project;
}

void BM_BuildWarm(benchmark::State& state) {
    const Project project = timeline();
    CompositionBuilder::build(project, nullptr, 0.5);
    for (auto _ : state) {
        CompositionBuilder::Output output = CompositionBuilder::build(project, nullptr, 0.5);
        benchmark::DoNotOptimize(output.segments.data());
    }
}
BENCHMARK(BM_BuildWarm)->Unit(benchmark::kMicrosecond)->UseRealTime();

// After a purge every file is opened again (three movies and a sound file).
void BM_BuildAfterPurge(benchmark::State& state) {
    const Project project = timeline();
    for (auto _ : state) {
        CompositionBuilder::AssetCache::shared().removeAll();
        CompositionBuilder::Output output = CompositionBuilder::build(project, nullptr, 0.5);
        benchmark::DoNotOptimize(output.segments.data());
    }
}
BENCHMARK(BM_BuildAfterPurge)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The peer: libavformat opening one of the movies and reading its stream information.
void BM_OpenOneFile(benchmark::State& state) {
    const fs::path file = fixedDataFolder() / "Media" / (library(), "movie0.mp4");
    for (auto _ : state) {
        av::InputContext input = av::openInput(file);
        if (!input) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(input.get());
    }
}
BENCHMARK(BM_OpenOneFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace pelmora
