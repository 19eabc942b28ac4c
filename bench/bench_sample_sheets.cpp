// The screenshot run's sample sheets and title reels, beside their peers:
//   (a) BlockSheetPerStill: a block strip of three kinds on a 1080 x 1920 film, per still;
//       StillsAlone renders the same frames with the still renderer and nothing else (the
//       cropping, scaling and labels are the sheet's own share; target within 1.15x);
//   (b) ReelExport: the "kinetic" title reel exported as the reel group does (720 x 720,
//       H.264), beside the ffmpeg command line encoding a 3.4 s testsrc2 of that size with
//       libx264 at the same preset and quality (target within 1.5x).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>

#include "automation/BlockSheets.h"
#include "automation/DemoFilms.h"
#include "automation/TitleReels.h"
#include "blocks/BlockSceneCache.h"
#include "video/CompositionStills.h"
#include "video/MontagePlayer.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

void ensureSheetsApp() {
    static int argc = 1;
    static char name[] = "bench_sample_sheets";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

const std::vector<BlockKind> kKinds{BlockKind::underline, BlockKind::follow, BlockKind::countUp};
constexpr int kStillsPerKind = 7;

void BlockSheetPerStill(benchmark::State& state) {
    ensureSheetsApp();
    for (auto _ : state) benchmark::DoNotOptimize(Shots::drawBlockSheet(kKinds, 1080, 1920));
    state.counters["stills"] = kKinds.size() * kStillsPerKind;
    state.SetItemsProcessed(state.iterations() * kKinds.size() * kStillsPerKind);
}
BENCHMARK(BlockSheetPerStill)->Unit(benchmark::kMillisecond);

void StillsAlone(benchmark::State& state) {
    ensureSheetsApp();
    struct Frame {
        Project project;
        double time;
    };
    std::vector<Frame> frames;
    for (BlockKind kind : kKinds) {
        const auto [project, clip] = Seed::makeBlockFilm(kind, 1080, 1920);
        const auto scene = Blocks::Kept::fetchScene(*clip.layer.content.get<LayerContent::Block>());
        const double d = clip.duration, built = scene->built, exit = scene->exit;
        for (double t : {0.18, 0.36, 0.56, built + 0.1, std::min(built + 1.4, d - exit - 0.2),
                         d - 0.55 * exit, d - 0.15 * exit})
            frames.push_back({project, std::max(t, 0.0)});
    }
    for (auto _ : state)
        for (const Frame& frame : frames)
            benchmark::DoNotOptimize(
                CompositionBuilder::renderStill(frame.project, frame.time, 1920));
    state.SetItemsProcessed(state.iterations() * frames.size());
}
BENCHMARK(StillsAlone)->Unit(benchmark::kMillisecond);

const fs::path& reelFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "pelmora-bench-reels";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void ReelExport(benchmark::State& state) {
    ensureSheetsApp();
    const Project reel = Seed::makeMotionTextReels()[1].project;
    const fs::path movie = reelFolder() / "kinetic.mp4";
    for (auto _ : state) {
        ExportSettings settings;
        settings.resolution = ExportSettings::Resolution::p720;
        settings.codec = ExportSettings::Codec::h264;
        MontagePlayer::exportMovie(reel, settings, movie, {});
    }
}
BENCHMARK(ReelExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReelPeerFfmpeg(benchmark::State& state) {
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=720x720:d=3.4:r=30 -c:v libx264 "
        "-preset fast -crf 18 -pix_fmt yuv420p '" +
        (reelFolder() / "peer.mp4").string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(ReelPeerFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
