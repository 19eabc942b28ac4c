// The motion director's hot paths:
//   (a) the quick style plan and its application on the large benchmark project (500 clips on
//       five tracks), each against one 60 Hz frame (16 ms);
//   (b) a 6 x 6 motion contact sheet of a 1080 x 1920 montage (a full-frame H.264 video under
//       titles), timed in the same iterations as its peer: the 36 bare still renders of the
//       same frames at the same size (target: at most 1.15 times the peer).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "model/Asset.h"
#include "model/Json.h"
#include "motion/MotionPlan.h"
#include "motion/MotionStyle.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "support/CpuSeconds.h"
#include "support/LargeProject.h"
#include "support/SideBySide.h"
#include "support/WorkFolder.h"
#include "video/CompositionStills.h"
#include "video/MotionContactSheet.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

// Fonts need a QGuiApplication; benchmark_main does not make one.
void ensureApp() {
    // These are static because QGuiApplication keeps references to argc and argv, which must stay
    // valid as long as the application does.
    static int argc = 1;
    static char name[] = "bench_motion_director";
    static char* argv[] = {name, nullptr};
    // Set before the application is constructed, since Qt picks its platform plugin there. A value
    // already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// The large project with a title over every fifth clip of the overlay tracks.
const Project& largeProject() {
    static const Project project = [] {
        Project p = bench::makeLargeProject();
        // Starts at 1, so track 0 keeps its clips as they were made.
        for (std::size_t t = 1; t < p.timeline.tracks.size(); ++t)
            p.timeline.tracks.edit(t, [](Track& track) {
                for (std::size_t c = 0; c < track.clips.size(); c += 5)
                    track.clips.edit(c, [&](Clip& clip) {
                        TextStyle style;
                        // The size grows with the clip's position, 40 for clip 0 and 50 for clip
                        // 10, so the titles on one track all differ in style.
                        style.size = 40.0 + static_cast<double>(c);
                        clip.layer.content = LayerContent::text(TextContent{"Title", style});
                    });
            });
        return p;
    }();
    return project;
}

void BM_MakeQuickPlan500Clips(benchmark::State& state) {
    // The first call builds the project, and it happens before the loop so that the build is not
    // timed.
    const Project& project = largeProject();
    const std::vector<double> beats{1.0, 1.6, 2.2, 2.8, 3.4};
    for (auto _ : state) {
        Json plan = MotionDirector::makeQuickPlan(project, MotionStyle::punchy, beats, std::nullopt);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_MakeQuickPlan500Clips)->Unit(benchmark::kMillisecond);

void BM_DecodePlan500Clips(benchmark::State& state) {
    const Project& project = largeProject();
    // The plan and its entries are made once outside the loop, which leaves the project copy and
    // the application of the plan as the measured work.
    const Json plan = MotionDirector::makeQuickPlan(project, MotionStyle::punchy, {}, std::nullopt);
    const std::vector<Json> entries = MotionDirector::readPlanEntries(plan);
    for (auto _ : state) {
        Project copy = project;  // shares every clip until the plan changes it
        int applied = 0;
        MotionDirector::decodePlan(copy, plan, entries, applied);
        // Every entry must have been applied. A plan that was partly skipped would look faster
        // than it is, so the run is reported as an error instead.
        if (applied != static_cast<int>(entries.size())) state.SkipWithError("entries skipped");
        benchmark::DoNotOptimize(copy);
    }
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_DecodePlan500Clips)->Unit(benchmark::kMillisecond);

// Makes the test video on the first call. The work folder is declared before the file because the
// file's initialiser reads its path, and PELMORA_HOME is set before fixedDataFolder() is asked for
// the media folder.
const fs::path& movie() {
    static bench::WorkFolder work("pelmora-bench-motion-director");
    static const fs::path file = [] {
        ::setenv("PELMORA_HOME", work.path.c_str(), 1);
        const fs::path media = fixedDataFolder() / "Media";
        fs::create_directories(media);
        // story() registers its asset under this same file name, so a change here has to be made
        // there too.
        const fs::path out = media / "story.mp4";
        // The 6 s of video cover exactly the two 3 s shots that story() cuts from it, at the
        // montage's own 1080 x 1920.
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30 -t 6 "
            "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        return out;
    }();
    return file;
}

// A 1080 x 1920 montage: the video on the main track in two shots, four titles entering.
Project story() {
    // The order matters: the application exists before any text is rendered, and movie() sets the
    // data folder and writes the file before the asset is registered.
    ensureApp();
    movie();
    const Asset asset = Asset::make(AssetKind::video, "story.mp4", "story.mp4");
    AssetFiles::shared().replace({asset});
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle", true};
    Project project = Project::create(format);
    Track main;
    main.kind = TrackKind::video;
    main.isMain = true;
    for (int shot = 0; shot < 2; ++shot) {
        Clip video;
        video.layer.content = LayerContent::video(MediaContent{asset.id});
        video.layer.frame = {{0, 0}, {1080, 1920}};
        video.start = 3.0 * shot;
        // Start and trim are equal, so the second shot begins at 3 s in both the montage and the
        // source, and montage time equals source time throughout.
        video.trimIn = 3.0 * shot;
        video.duration = 3;
        video.motionIn = MotionPreset::zoomIn;
        main.clips.push_back(video);
    }
    Track titles;
    titles.kind = TrackKind::text;
    for (int i = 0; i < 4; ++i) {
        TextStyle style;
        style.size = 90;
        Clip title;
        title.layer.name = "Title " + std::to_string(i + 1);
        title.layer.content = LayerContent::text(TextContent{"Three days in Lisbon", style});
        title.layer.frame = {{90, 300.0 + 300 * i}, {900, 130}};
        // Titles start at 0.5, 1.5, 2.5 and 3.5 s and last 2 s each, so neighbours overlap by 1 s.
        // The last one ends at 5.5 s, before the video does.
        title.start = 0.5 + i;
        title.duration = 2;
        title.motionIn = MotionPreset::lineReveal;
        titles.clips.push_back(title);
    }
    project.timeline.tracks = {main, titles};
    return project;
}

void BM_ContactSheet6x6VersusBareStills(benchmark::State& state) {
    const Project project = story();
    // Two shots and four titles give the six clips asked for, one for each row of the 6 x 6
    // comparison.
    const std::vector<Clip> clips = MotionDirector::collectClips(project, 6, std::nullopt);
    // SkipWithError does not leave the function, but the benchmark loop below then runs no
    // iterations.
    if (clips.size() != 6) state.SkipWithError("six clips expected");
    constexpr int n = 6;
    constexpr int h = 220;
    // For a height of 220 the width is 123.75, rounded to 124. The longer edge, 220, times 1.5
    // makes the stills' side 330.
    const double w = std::round(h * 1080.0 / 1920.0);
    const double side = std::max<double>(h, w) * 1.5;
    std::vector<double> times;
    // Collects 36 montage times, six per clip, from the same offset function the sheet's frames
    // are defined by, so the stills show the same moments.
    for (const Clip& clip : clips)
        for (int j = 0; j < n; ++j)
            times.push_back(clip.start + MotionDirector::getSheetFrameOffset(clip, j, n));

    bench::SideBySide sides;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu0 = bench::processCpuSeconds();
        auto sheet = MotionDirector::renderContactSheet(project, clips, n, h);
        // This one reading ends the sheet's time and starts the stills' time, so no work between
        // the two goes uncounted.
        const auto middle = Clock::now();
        const double cpu1 = bench::processCpuSeconds();
        for (double time : times) {
            auto still = CompositionBuilder::renderStill(project, time, side);
            benchmark::DoNotOptimize(still);
        }
        const auto end = Clock::now();
        const double cpu2 = bench::processCpuSeconds();
        // Checked after the last clock reading, so the test adds nothing to either side.
        if (!sheet) state.SkipWithError("no sheet");
        benchmark::DoNotOptimize(sheet);
        // Wall and processor seconds add up over all iterations and are reported once after the
        // loop, so both sides cover the same number of runs.
        sides.ours += std::chrono::duration<double>(middle - start).count();
        sides.peer += std::chrono::duration<double>(end - middle).count();
        sides.oursCpu += cpu1 - cpu0;
        sides.peerCpu += cpu2 - cpu1;
    }
    sides.report(state);
}
// Real time is used because the default processor time covers only the main thread and would miss
// rendering done on others.
BENCHMARK(BM_ContactSheet6x6VersusBareStills)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
