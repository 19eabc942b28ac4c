// What the guard against non-finite numbers costs on the large project (20 pages of 30 layers
// and 500 clips on five tracks). With copy-on-write it looks only at what an edit changed: a
// one-clip edit is measured beside the peer, the same check over the whole project (what a
// guard that ignores sharing would pay on every edit, and what the save's encoding costs), and
// beside the edit it guards (the copy and the change of one clip).

#include <benchmark/benchmark.h>

#include "editor/FiniteGuard.h"
#include "support/LargeProject.h"

namespace pelmora {
namespace {

using bench::makeLargeProject;

const Project& project() {
    static const Project p = makeLargeProject();
    return p;
}

// The edit a drag makes: a copy of the project with one clip moved.
Project moveOneClip(const Project& before, int n) {
    Project after = before;
    const std::size_t track = static_cast<std::size_t>(n) % 5;
    const std::size_t clip = static_cast<std::size_t>(n / 5) % 100;
    after.timeline.tracks.mutableAt(track).clips.mutableAt(clip).start = 0.5 * (n % 400);
    return after;
}

// The edit alone: copy and change one clip, no guard.
void BM_EditOneClipUnguarded(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        Project after = moveOneClip(project(), n++);
        benchmark::DoNotOptimize(after);
    }
}
BENCHMARK(BM_EditOneClipUnguarded)->Unit(benchmark::kMicrosecond);

// The guard on a one-clip edit: what the editor adds to every edit.
void BM_GuardOneClipEdit(benchmark::State& state) {
    std::vector<Project> edits;
    for (int n = 0; n < 500; ++n) edits.push_back(moveOneClip(project(), n));
    std::size_t i = 0;
    for (auto _ : state) {
        const bool admitted = FiniteGuard::admits(project(), edits[i++ % edits.size()]);
        benchmark::DoNotOptimize(admitted);
    }
}
BENCHMARK(BM_GuardOneClipEdit)->Unit(benchmark::kMicrosecond);

// The guard on an edit of one layer of one page.
void BM_GuardOneLayerEdit(benchmark::State& state) {
    Project after = project();
    after.designs.mutableAt(7).layers.mutableAt(12).opacity = 0.5;
    for (auto _ : state) {
        const bool admitted = FiniteGuard::admits(project(), after);
        benchmark::DoNotOptimize(admitted);
    }
}
BENCHMARK(BM_GuardOneLayerEdit)->Unit(benchmark::kMicrosecond);

// The guard when a page was inserted at the front: every later page moved.
void BM_GuardInsertedPage(benchmark::State& state) {
    Project after = project();
    after.designs.insert(0, project().designs[3]);
    for (auto _ : state) {
        const bool admitted = FiniteGuard::admits(project(), after);
        benchmark::DoNotOptimize(admitted);
    }
}
BENCHMARK(BM_GuardInsertedPage)->Unit(benchmark::kMicrosecond);

// The peer: the same check over the whole project.
void BM_CheckWholeProject(benchmark::State& state) {
    for (auto _ : state) {
        const bool admitted = FiniteGuard::admits(project());
        benchmark::DoNotOptimize(admitted);
    }
}
BENCHMARK(BM_CheckWholeProject)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmora
