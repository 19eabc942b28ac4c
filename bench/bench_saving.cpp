// What saving costs the main thread. The open project (20 pages of 30 layers, 500 clips) is
// handed to the store's writer: the time of `ProjectEditor::save` on the calling thread, beside
// the peer, the same project encoded and written with fsync on the calling thread (what a
// synchronous save costs), and the time until the file is on disk. Then the media library's
// index of 10,000 assets and one user-defaults assignment, as the main thread pays for them.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Scheduler.h"
#include "support/BenchApp.h"
#include "support/LargeProject.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

using bench::makeLargeProject;

bench::BenchApp& bench() {
    // The large project is opened once, on first use.
    static bench::BenchApp b;
    static const bool opened = (b.open(makeLargeProject()), true);
    (void)opened;
    return b;
}

// Main-thread time of one save: the snapshot handed over. Each write is let finish, untimed,
// before the next save, so every save finds the writer idle.
void BM_SaveOnTheMainThread(benchmark::State& state) {
    ProjectEditor& editor = bench().editor();
    ProjectStore& store = bench().app().getProjects();
    const Uuid id = editor.getProject().id;
    for (auto _ : state) {
        editor.save();
        state.PauseTiming();
        store.finishPendingSave(id);
        state.ResumeTiming();
    }
}
// A fixed count: the paused write after each save is many times the timed part, so letting the
// library pick the count from the timed part alone would run for many minutes.
BENCHMARK(BM_SaveOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Peer: the same project encoded and written (atomically, with fsync) on the calling thread.
void BM_SaveEncodingOnTheCallingThread(benchmark::State& state) {
    const Project& project = bench().editor().getProject();
    ProjectStore& store = bench().app().getProjects();
    for (auto _ : state) benchmark::DoNotOptimize(store.save(project));
}
BENCHMARK(BM_SaveEncodingOnTheCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// End to end: from the save to the file on disk and the outcome back.
void BM_SaveToTheFileOnDisk(benchmark::State& state) {
    ProjectEditor& editor = bench().editor();
    ProjectStore& store = bench().app().getProjects();
    const Uuid id = editor.getProject().id;
    for (auto _ : state) {
        editor.save();
        store.finishPendingSave(id);
    }
}
BENCHMARK(BM_SaveToTheFileOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<Asset> makeAssets(int count) {
    std::vector<Asset> assets;
    assets.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Asset asset;
        asset.id = Uuid::random();
        asset.kind = i % 3 == 0 ? AssetKind::video : AssetKind::image;
        asset.name = "Holiday picture " + std::to_string(i);
        asset.fileName = asset.id.toString() + (i % 3 == 0 ? ".mp4" : ".jpg");
        asset.pixelWidth = 1920;
        asset.pixelHeight = 1080;
        asset.duration = i % 3 == 0 ? 12.5 : 0;
        asset.tags = {"holiday", "beach"};
        asset.fileSize = 1'000'000 + i;
        assets.push_back(std::move(asset));
    }
    return assets;
}

// Main-thread time of one change of a library of 10,000 assets: the list stored, the asset
// map refreshed and the index handed to its writer.
void BM_LibraryIndexChangeOnTheMainThread(benchmark::State& state) {
    MediaLibrary& library = bench().app().getLibrary();
    std::vector<Asset> assets = makeAssets(10'000);
    library.setAssets(assets);
    library.scheduleSave();
    library.waitForPendingSaves();
    Asset changed = assets[5000];
    int n = 0;
    for (auto _ : state) {
        changed.name = "Renamed " + std::to_string(++n);
        library.updateAsset(changed);
        state.PauseTiming();
        library.waitForPendingSaves();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryIndexChangeOnTheMainThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

// Main-thread time of one user-defaults assignment.
void BM_DefaultsAssignmentOnTheMainThread(benchmark::State& state) {
    UserDefaults& defaults = bench().defaults();
    std::int64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(defaults.setInteger("benchCounter", ++n));
}
BENCHMARK(BM_DefaultsAssignmentOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelmora
