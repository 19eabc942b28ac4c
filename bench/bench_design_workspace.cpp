// The design workspace's pages bar on the main thread: one live move step on a page of 200
// layers with the bar following (thumbnails kept by page id, the moved page rendered off the
// main thread) beside the same step with no bar and beside building the bar afresh at each
// step; one 120 px thumbnail of the twenty-layer 1080 x 1920 page; and the renders started
// against finished in a 2 s drag at 60 steps a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>

#include "support/BenchApp.h"
#include "support/LargeProject.h"
#include "support/TwentyLayerPage.h"
#include "ui/design/PageThumb.h"
#include "ui/design/PagesBar.h"
#include "ui/kit/Theme.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_design_workspace";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication* made = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(argc, argv);
        Theme::applyTo(*app);
        return app;
    }();
    return *made;
}

// Five pages; the first holds 200 layers, the first of them selected.
ProjectEditor& openTwoHundred(bench::BenchApp& app) {
    Project p = bench::makeLargeProject();
    p.designs.erase(5, p.designs.size());
    Design& page = p.designs.mutableAt(0);
    page.layers.clear();
    for (int i = 0; i < 200; ++i) page.layers.push_back(bench::makeLayer(i));
    ProjectEditor& editor = app.open(p);
    editor.setCurrentDesignID(editor.getProject().designs[0].id);
    editor.setSelection({editor.getCurrentDesign().layers[0].id});
    return editor;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One step and what it set off on the main thread; adds the main thread's time to `spent`.
void moveStep(ProjectEditor& editor, double& x, double* spent = nullptr) {
    const double start = threadSeconds();
    x += 0.5;
    editor.updateSelectedLayersLive("Move", [x](Layer& l) { l.frame.origin.x = x; });
    QCoreApplication::processEvents();
    if (spent) *spent += threadSeconds() - start;
}

void reportMainThread(benchmark::State& state, double spent) {
    state.counters["mainThreadMs"] =
        benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}

void BM_LiveMoveStep_NoBar(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openTwoHundred(app);
    double x = 0;
    double spent = 0;
    for (auto _ : state) moveStep(editor, x, &spent);
    reportMainThread(state, spent);
    editor.endGesture();
    QThreadPool::globalInstance()->waitForDone();
}
BENCHMARK(BM_LiveMoveStep_NoBar)->Unit(benchmark::kMillisecond);

void BM_LiveMoveStep_PagesBarFollows(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openTwoHundred(app);
    {
        PagesBar bar(editor);
        bar.resize(900, PagesBar::barHeight);
        bar.show();
        double x = 0;
        double spent = 0;
        for (auto _ : state) moveStep(editor, x, &spent);
        reportMainThread(state, spent);
        editor.endGesture();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LiveMoveStep_PagesBarFollows)->Unit(benchmark::kMillisecond);

// The peer: the bar made again from the project at every step.
void BM_LiveMoveStep_PagesBarRebuilt(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openTwoHundred(app);
    double x = 0;
    double spent = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        moveStep(editor, x);
        PagesBar bar(editor);
        bar.resize(900, PagesBar::barHeight);
        bar.show();
        QCoreApplication::processEvents();
        spent += threadSeconds() - start;
    }
    reportMainThread(state, spent);
    editor.endGesture();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_LiveMoveStep_PagesBarRebuilt)->Unit(benchmark::kMillisecond);

void BM_Thumbnail120TwentyLayers(benchmark::State& state) {
    application();
    const bench::Bench& page = bench::bench();
    for (auto _ : state) {
        std::optional<QImage> picture = PageThumb::render(page.page, page.scope);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_Thumbnail120TwentyLayers)->Unit(benchmark::kMillisecond);

// A 2 s drag at 60 steps a second: how many renders the moved page's thumbnail started and
// finished (one at a time, the newest value after each).
void BM_RendersInATwoSecondDrag(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openTwoHundred(app);
    PagesBar bar(editor);
    bar.resize(900, PagesBar::barHeight);
    bar.show();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    PageThumb* thumb = bar.thumbs().front();
    const std::uint64_t started0 = thumb->rendersStarted();
    const std::uint64_t finished0 = thumb->rendersFinished();
    std::uint64_t steps = 0;
    for (auto _ : state) {
        double x = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            moveStep(editor, x);
            ++steps;
            next += std::chrono::microseconds(16667);
            while (std::chrono::steady_clock::now() < next) QCoreApplication::processEvents();
        }
    }
    const std::uint64_t startedInDrag = thumb->rendersStarted() - started0;
    const std::uint64_t finishedInDrag = thumb->rendersFinished() - finished0;
    editor.endGesture();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    state.counters["steps"] = double(steps);
    state.counters["started"] = double(startedInDrag);
    state.counters["finished"] = double(finishedInDrag);
    state.counters["finishedAfter"] = double(thumb->rendersFinished() - finished0);
}
BENCHMARK(BM_RendersInATwoSecondDrag)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
