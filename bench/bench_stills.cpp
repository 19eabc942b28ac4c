// Stills of a 1080 x 1920 montage (a full-frame H.264 video clip under two titles) at the
// thumbnail size (480) and the agent's look size (900), beside the peer: the ffmpeg command
// line seeking the same movie and writing that frame scaled to the same size. Also reported:
// the source frame grab alone (the decode share of a still).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>

#include "model/Asset.h"
#include "platform/core/DataFolder.h"
#include "render/AssetImageCache.h"
#include "storage/AssetFiles.h"
#include "video/CompositionStills.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

// Fonts need a QGuiApplication; benchmark_main does not make one.
void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_stills";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

const fs::path& movie() {
    static const fs::path file = [] {
        const fs::path folder = fs::temp_directory_path() / "pelmora-bench-stills";
        ::setenv("PELMORA_HOME", folder.c_str(), 1);
        const fs::path media = fixedDataFolder() / "Media";
        fs::create_directories(media);
        const fs::path out = media / "story.mp4";
        if (!fs::exists(out)) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30 -t 10 "
                "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" +
                out.string() + "'";
            if (std::system(command.c_str()) != 0) std::abort();
        }
        return out;
    }();
    return file;
}

Project story() {
    ensureApp();
    const Asset asset = Asset::make(AssetKind::video, "story.mp4", "story.mp4");
    movie();
    AssetFiles::shared().replace({asset});
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    Project project = Project::create(format);
    Track main;
    main.kind = TrackKind::video;
    main.isMain = true;
    Clip video;
    video.layer.content = LayerContent::video(MediaContent{asset.id});
    video.layer.frame = {{0, 0}, {1080, 1920}};
    video.duration = 10;
    main.clips = {video};
    Track titles;
    titles.kind = TrackKind::text;
    for (const double y : {300.0, 1400.0}) {
        TextStyle style;
        style.size = 80;
        style.fill = Fill::color({1, 1, 1, 1});
        Clip title;
        title.layer.content = LayerContent::text(TextContent{"Three days in Lisbon", style});
        title.layer.frame = {{90, y}, {900, 130}};
        title.duration = 10;
        titles.clips.push_back(title);
    }
    project.timeline.tracks = {main, titles};
    return project;
}

// Times stepping through the film so every iteration seeks anew.
double timeAt(std::int64_t i) {
    return 0.5 + static_cast<double>(i % 17) * 0.53;
}

void BM_RenderStill(benchmark::State& state) {
    const Project project = story();
    const double side = static_cast<double>(state.range(0));
    std::int64_t i = 0;
    for (auto _ : state) {
        auto still = CompositionBuilder::renderStill(project, timeAt(i++), side);
        if (!still) state.SkipWithError("no still");
        benchmark::DoNotOptimize(still);
    }
}
BENCHMARK(BM_RenderStill)->Arg(480)->Arg(900)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SourceFrameGrab(benchmark::State& state) {
    const fs::path file = movie();
    std::int64_t i = 0;
    for (auto _ : state) {
        auto frame = grabVideoFrame(file, timeAt(i++), CompositionBuilder::kStillSourceSide);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_SourceFrameGrab)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: one process per frame, as a script would grab it.
void BM_PeerFfmpegFrame(benchmark::State& state) {
    const fs::path file = movie();
    const int longer = static_cast<int>(state.range(0));
    const int shorter = longer * 1080 / 1920;
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::string command = "ffmpeg -nostdin -v error -y -ss " +
                                    std::to_string(timeAt(i++)) + " -i '" + file.string() +
                                    "' -frames:v 1 -vf scale=" + std::to_string(shorter) + ":" +
                                    std::to_string(longer) + " -f rawvideo -pix_fmt rgba /dev/null";
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_PeerFfmpegFrame)->Arg(480)->Arg(900)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
