// Importing a large movie into the media library (a 1080 × 1920 H.264 clip made by ffmpeg,
// tens of megabytes): the copy and the probe on the worker pool, with the longest
// stretch the main thread is kept busy meanwhile (what a person feels as a frozen window),
// beside the same import done on the main thread and a bare QFile copy of the same file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QThreadPool>

#include "platform/core/Task.h"
#include "state/MediaLibrary.h"
#include "support/BenchApp.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

// Made once and kept in the temporary folder for later runs.
const fs::path& largeMovie() {
    static const fs::path path = [] {
        const fs::path out = fs::temp_directory_path() / "pelmora-bench-large-1080x1920.mp4";
        if (!fs::exists(out)) {
            const std::string command =
                "ffmpeg -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30 -t 12 -c:v libx264 "
                "-preset ultrafast -qp 0 -pix_fmt yuv420p '" + out.string() + "'";
            if (std::system(command.c_str()) != 0) fs::remove(out);
        }
        return out;
    }();
    return path;
}

double fileMegabytes() {
    std::error_code error;
    const auto size = fs::file_size(largeMovie(), error);
    return error ? 0 : size / 1e6;
}

void removeImported(const std::vector<Asset>& assets) {
    for (const Asset& asset : assets)
        if (const auto file = MediaLibrary::makeAssetURL(asset)) fs::remove(*file);
}

// The peer: the bare copy of the same file, nothing else.
void BM_BareQFileCopy(benchmark::State& state) {
    if (!fs::exists(largeMovie())) return state.SkipWithError("ffmpeg made no movie");
    const fs::path target = fs::temp_directory_path() / "pelmora-bench-copy.mp4";
    for (auto _ : state) {
        fs::remove(target);
        if (!QFile::copy(QString::fromStdString(largeMovie().string()),
                         QString::fromStdString(target.string())))
            state.SkipWithError("QFile::copy failed");
    }
    fs::remove(target);
    state.counters["file_MB"] = fileMegabytes();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileMegabytes() * 1e6));
}
BENCHMARK(BM_BareQFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// As the image toolbar's "Replace with a file…" and the agent's add_music used to: the whole
// copy and probe on the main thread, all of it one stall.
void BM_ImportOnTheMainThread(benchmark::State& state) {
    if (!fs::exists(largeMovie())) return state.SkipWithError("ffmpeg made no movie");
    static bench::BenchApp app;
    double longest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<Asset> assets =
            app.app().getLibrary().importFiles({largeMovie()}, AssetOrigin::imported());
        longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start).count());
        if (assets.empty()) state.SkipWithError("the import failed");
        state.PauseTiming();
        removeImported(assets);
        state.ResumeTiming();
    }
    state.counters["longest_main_thread_ms"] = longest;
    state.counters["file_MB"] = fileMegabytes();
}
BENCHMARK(BM_ImportOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The import the window uses now: the main thread only hands the work out and adds the record
// when it is back; the longest of its steps is the stall (under 50 ms is the aim).
void BM_ImportOffTheMainThread(benchmark::State& state) {
    if (!fs::exists(largeMovie())) return state.SkipWithError("ffmpeg made no movie");
    static bench::BenchApp app;
    double longest = 0;
    for (auto _ : state) {
        bool done = false;
        std::vector<Asset> assets;
        auto step = [&](auto&& run) {
            const auto start = std::chrono::steady_clock::now();
            run();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start).count());
        };
        step([&] {
            startTask(MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&app.app().getLibrary()),
                                                       {largeMovie()}, AssetOrigin::imported()),
                      std::function<void(TaskResult<std::vector<Asset>>)>(
                          [&](TaskResult<std::vector<Asset>> result) {
                              assets = result.get();
                              done = true;
                          }));
        });
        while (!done) {
            QThreadPool::globalInstance()->waitForDone(1);
            step([] { QCoreApplication::sendPostedEvents(); });
        }
        if (assets.empty()) state.SkipWithError("the import failed");
        state.PauseTiming();
        removeImported(assets);
        state.ResumeTiming();
    }
    state.counters["longest_main_thread_ms"] = longest;
    state.counters["file_MB"] = fileMegabytes();
}
BENCHMARK(BM_ImportOffTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// The library's main-thread steps come back through the event loop.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
