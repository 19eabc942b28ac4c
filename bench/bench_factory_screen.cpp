// The factory screen and the templates gallery in Release:
//   (a) SeriesPreview: a series change to its preview, video #1 built from a 1080 x 1920 hook
//       and its frame grabbed at 640 pixels, beside the ffmpeg command line seeking the same
//       time and scaling that frame to 640. Counters: seconds of each and ours over ffmpeg's
//       (goal: at most 2).
//   (b) DesignPreviewFrames: the eight design template previews rendered on the worker pool
//       while the main thread runs its frames (events, and each finished preview drawn into
//       its 200-point plate). Counter: the longest main-thread frame in milliseconds (goal:
//       under 16).
// Sources are made on first use in a folder of their own and kept for later runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include "factory/FactoryBatch.h"
#include "platform/core/DataFolder.h"
#include "render/RenderScope.h"
#include "render/TextLayout.h"
#include "storage/AssetFiles.h"
#include "templates/DesignTemplates.h"
#include "video/CompositionStills.h"

namespace pelmora {
namespace {

std::filesystem::path screenBenchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "pelmora-bench-factory-screen";
    std::filesystem::create_directories(folder);
    return folder;
}

double secondsSpent(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const Asset& previewHook() {
    static const Asset made = [] {
        ::setenv("PELMORA_HOME", (screenBenchFolder() / "home").c_str(), 1);
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        const std::filesystem::path path = media / "hook.mp4";
        if (!std::filesystem::exists(path)) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=6 "
                "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" + path.string() + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
        }
        Asset asset = Asset::make(AssetKind::video, "hook", "hook.mp4");
        asset.pixelWidth = 1080;
        asset.pixelHeight = 1920;
        asset.duration = 6;
        AssetFiles::shared().replace({asset});
        return asset;
    }();
    return made;
}

void SeriesPreview(benchmark::State& state) {
    const Asset& hook = previewHook();
    FactoryBatch batch = FactoryBatch::makeNew();
    const std::filesystem::path theirs = screenBenchFolder() / "frame.png";
    const std::string source = (fixedDataFolder() / "Media" / "hook.mp4").string();
    double oursTotal = 0, theirsTotal = 0;
    int k = 0;
    for (auto _ : state) {
        batch.hookText = "Change " + std::to_string(++k);
        double time = 0;
        oursTotal += secondsSpent([&] {
            const Project video = FactoryBatch::makeProject(batch, hook, std::nullopt, std::nullopt, 0);
            time = std::min(video.timeline.computeDuration() / 3, 1.2);
            benchmark::DoNotOptimize(CompositionBuilder::grabFrameNow(video, time, 640));
        });
        theirsTotal += secondsSpent([&] {
            const std::string command = "ffmpeg -nostdin -v error -y -ss " + std::to_string(time) +
                                        " -i '" + source + "' -frames:v 1 -vf scale=-2:640 '" +
                                        theirs.string() + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["ffmpeg_s"] = theirsTotal / n;
    state.counters["ours_over_ffmpeg"] = oursTotal / theirsTotal;
}
BENCHMARK(SeriesPreview)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void DesignPreviewFrames(benchmark::State& state) {
    double worst = 0;
    QImage plate(340, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::vector<QImage> finished(DesignTemplate::all().size());
        std::atomic<int> ready[8] = {};
        for (std::size_t i = 0; i < DesignTemplate::all().size(); ++i) {
            QThreadPool::globalInstance()->start([i, &finished, &done, &ready] {
                const DesignTemplate& entry = DesignTemplate::all()[i];
                const Design page = entry.layout({1080, 1350}).fitTextFrames(QtTextMeasurer());
                if (auto picture = RenderScope::renderDesign(page, RenderScope{}, 360))
                    finished[i] = std::move(*picture);
                ready[i] = 1;
                ++done;
            });
        }
        std::vector<bool> drawn(finished.size(), false);
        while (done < static_cast<int>(finished.size()) ||
               std::find(drawn.begin(), drawn.end(), false) != drawn.end()) {
            const double frame = secondsSpent([&] {
                QCoreApplication::processEvents();
                QPainter p(&plate);
                for (std::size_t i = 0; i < finished.size(); ++i) {
                    if (drawn[i] || !ready[i]) continue;
                    p.drawImage(QRectF(10, 10, 150, 180), finished[i]);
                    drawn[i] = true;
                }
            });
            worst = std::max(worst, frame * 1000);
        }
    }
    state.counters["worst_main_frame_ms"] = worst;
}
BENCHMARK(DesignPreviewFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
