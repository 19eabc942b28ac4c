// What an undoable edit costs in the editor on a large project (20 pages of 30 layers and
// 500 clips on five tracks): the time of one single-clip edit with its whole-project snapshot,
// and the memory a full history of 200 such entries holds.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"
#include "platform/core/Scheduler.h"
#include "support/BenchApp.h"
#include "support/LargeProject.h"

#include <QThreadPool>

namespace pelmora {
namespace {

namespace fs = std::filesystem;

constexpr int kEditsPerRun = 1000;

using bench::makeLargeProject;

bench::BenchApp& bench() {
    static bench::BenchApp b;
    return b;
}

const Project& project() {
    static const Project p = makeLargeProject();
    return p;
}

std::size_t allocatedBytes() {
    return mallinfo2().uordblks;
}

// One run: 1,000 edits, each of one clip found by its id (as the clip inspector edits).
void BM_EditOneClipByID(benchmark::State& state) {
    ProjectEditor& editor = bench().open(project());
    std::vector<Uuid> ids;
    for (const Track& track : project().timeline.tracks)
        for (const Clip& clip : track.clips) ids.push_back(clip.id);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEditsPerRun; ++i, ++n) {
            editor.commitEdit("Volume", ids[static_cast<std::size_t>(n) % ids.size()],
                              [n](Clip& clip) { clip.volume = (n % 100) / 100.0; });
        }
    }
    state.counters["per_edit"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEditsPerRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["undo_entries"] = static_cast<double>(editor.getUndoStack().size());
}
BENCHMARK(BM_EditOneClipByID)->Unit(benchmark::kMillisecond);

// The same without the lookup: the snapshot, the copy-on-write of one clip and the bookkeeping.
void BM_EditOneClipAtIndex(benchmark::State& state) {
    ProjectEditor& editor = bench().open(project());
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEditsPerRun; ++i, ++n) {
            const std::size_t track = static_cast<std::size_t>(n) % 5;
            const std::size_t clip = static_cast<std::size_t>(n / 5) % 100;
            editor.editProject("Volume", [&](Project& p) {
                p.timeline.tracks.mutableAt(track).clips.mutableAt(clip).volume = (n % 100) / 100.0;
            });
        }
    }
    state.counters["per_edit"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEditsPerRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EditOneClipAtIndex)->Unit(benchmark::kMillisecond);

// Memory a full history holds: 200 entries of single-clip edits, beside one copy of the
// project that shares nothing (what each entry would cost as a deep copy).
void BM_FullHistoryMemory(benchmark::State& state) {
    double historyBytes = 0;
    double deepCopyBytes = 0;
    for (auto _ : state) {
        ProjectEditor& editor = bench().open(project());  // an empty history
        QThreadPool::globalInstance()->waitForDone();     // nothing else allocating meanwhile
        const std::size_t before = allocatedBytes();
        for (int n = 0; n < static_cast<int>(ProjectEditor::maxUndoEntries); ++n) {
            editor.editProject("Volume", [n](Project& p) {
                p.timeline.tracks.mutableAt(static_cast<std::size_t>(n) % 5)
                    .clips.mutableAt(static_cast<std::size_t>(n / 5))
                    .volume = 0.5;
            });
        }
        historyBytes = static_cast<double>(allocatedBytes() - before);
        if (editor.getUndoStack().size() != ProjectEditor::maxUndoEntries)
            state.SkipWithError("the history is not full");

        const Json encoded = json::encode(project());
        const std::size_t beforeCopy = allocatedBytes();
        const Project deep = json::decode<Project>(encoded);
        deepCopyBytes = static_cast<double>(allocatedBytes() - beforeCopy);
        benchmark::DoNotOptimize(deep);
    }
    state.counters["history_KB"] = historyBytes / 1024;
    state.counters["entry_KB"] = historyBytes / ProjectEditor::maxUndoEntries / 1024;
    state.counters["deep_copy_KB"] = deepCopyBytes / 1024;
}
BENCHMARK(BM_FullHistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
