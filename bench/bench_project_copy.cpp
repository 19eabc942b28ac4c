// What the editor pays per edit and per save on a large project: 20 pages of 30 layers and
// 500 clips on five tracks. Copies share unchanged pages, layers, tracks and clips.

#include <benchmark/benchmark.h>

#include <string>

#include "model/Json.h"
#include "model/Project.h"
#include "support/LargeProject.h"

namespace pelmora {
namespace {

using bench::makeLargeProject;

const Project& project() {
    static const Project p = makeLargeProject();
    return p;
}

void editClip(Project& p) {
    p.timeline.tracks.mutableAt(2).clips.mutableAt(50).volume = 0.5;
}

void BM_CopyProject(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        Project copy = p;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyProject);

void BM_CopyAndEditOneClip(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        Project copy = p;
        editClip(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyAndEditOneClip);

// An undo snapshot against the edited project: everything but one clip is shared.
void BM_EqualitySharing(benchmark::State& state) {
    const Project& p = project();
    Project edited = p;
    editClip(edited);
    for (auto _ : state) benchmark::DoNotOptimize(p == edited);
}
BENCHMARK(BM_EqualitySharing);

// Nothing shared (a project read back from its file) and the one difference in the last clip.
void BM_EqualityWithoutSharing(benchmark::State& state) {
    const Project& p = project();
    Project other = json::decode<Project>(json::encode(p));
    other.timeline.tracks.mutableAt(4).clips.mutableAt(99).volume = 0.5;
    for (auto _ : state) benchmark::DoNotOptimize(p == other);
}
BENCHMARK(BM_EqualityWithoutSharing);

void BM_EncodeToText(benchmark::State& state) {
    const Project& p = project();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json::dump(json::encode(p));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeToText)->Unit(benchmark::kMillisecond);

void BM_DecodeFromText(benchmark::State& state) {
    const std::string text = json::dump(json::encode(project()));
    for (auto _ : state) {
        Project p = json::decode<Project>(json::parse(text));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DecodeFromText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
