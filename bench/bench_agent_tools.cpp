// What the model's look at the project costs: get_project's overview of the large benchmark
// project (20 pages of 30 layers, 500 clips on five tracks), built and written as the compact
// sorted JSON a tool result carries. The peer is the project file's own coding of the same
// project, measured in the same run: the overview should cost a fraction of it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Scheduler.h"
#include "support/BenchApp.h"
#include "support/LargeProject.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

bench::BenchApp& bench() {
    // The large project is opened once, on first use.
    static bench::BenchApp b;
    static const bool opened = (b.open(bench::makeLargeProject()), true);
    (void)opened;
    return b;
}

void BM_GetProjectOverview(benchmark::State& state) {
    AppModel& app = bench().app();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const CoreTools::Answer answer = CoreTools::getProject(app, Json::object());
        const std::string text = json::dump(*answer.json());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetProjectOverview)->Unit(benchmark::kMicrosecond);

// The peer: the whole project coded as its file is.
void BM_ProjectFileCoding(benchmark::State& state) {
    const Project& project = bench().app().getEditor()->getProject();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = json::dump(Json(project));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProjectFileCoding)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmora
