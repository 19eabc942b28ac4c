// The layers panel on the main thread: 500 rows scrolled a row at a time with each frame
// painted; one live move step on a page of 200 layers with the list following (rows kept by
// id) beside the same step without the list and beside making the list afresh at each step;
// and the thumbnail renders started against finished while a layer is resized for 2 s at 60
// steps a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>

#include "editor/ProjectEditorLayerDrags.h"
#include "support/BenchApp.h"
#include "support/LargeProject.h"
#include "ui/design/LayerThumb.h"
#include "ui/design/LayersList.h"
#include "ui/kit/Theme.h"

namespace {

using namespace pelmora;

// QApplication keeps references to argc and argv for as long as it lives, so they sit at namespace
// scope, and the name is a writable array, not a literal.
int argc = 1;
char name[] = "bench_layers_panel";
char* argv[] = {name, nullptr};

// Every benchmark calls this first. The static's initialiser runs once, so they share the single
// QApplication a process may have, and it is never deleted.
QApplication& application() {
    static QApplication* made = [] {
        // Qt reads the platform in the QApplication constructor, so this must come first. A
        // platform already set in the environment wins.
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(argc, argv);
        Theme::applyTo(*app);
        return app;
    }();
    return *made;
}

// One page of `count` layers, the first of them selected.
ProjectEditor& openPage(bench::BenchApp& app, int count) {
    Project p = bench::makeLargeProject();
    p.designs.erase(1, p.designs.size());
    Design& page = p.designs.mutableAt(0);
    page.layers.clear();
    for (int i = 0; i < count; ++i) page.layers.push_back(bench::makeLayer(i));
    ProjectEditor& editor = app.open(p);
    editor.setCurrentDesignID(editor.getProject().designs[0].id);
    // The resize benchmark changes whatever is selected, so it relies on this layer being the one
    // whose thumbnail it watches.
    editor.setSelection({editor.getCurrentDesign().layers[0].id});
    return editor;
}

// Processor time of the calling thread alone: renders on pool threads and time spent blocked do
// not count.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The caller keeps x across steps while the start rectangle stays the same: after 10 steps x is 5,
// still paired with the rectangle at 0, 0. Events are turned here so that work the step queued on
// this thread falls inside the measured span.
void moveStep(ProjectEditor& editor, const Uuid& id, double& x) {
    x += 0.5;
    moveLayersLive(editor, {{id, Rect{{0, 0}, {100, 100}}}}, x, 0);
    QCoreApplication::processEvents();
}

// Takes the seconds summed over the whole run; kAvgIterations divides by the iteration count, so
// 0.2 s over 100 steps shows as 2 ms.
void reportMainThread(benchmark::State& state, double spent) {
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}

// The wait comes first, so that whatever finished jobs have posted to this thread is then
// delivered by processEvents.
void settleRenders() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// One row's scroll of a 500-row list and the frame it paints.
void BM_Scroll500Rows(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openPage(app, 500);
    QScrollArea area;
    area.setWidgetResizable(true);
    // The scroll area takes ownership of the list. Being declared after app, it also destroys the
    // list before the editor goes.
    area.setWidget(new LayersList(editor));
    area.resize(304, 720);
    area.show();
    settleRenders();
    QScrollBar* bar = area.verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Wraps round near the bottom: with a maximum of 100 and a step of 30 the positions run
        // 30, 60, 90, 20. The floor of 1 avoids a modulo by zero when nothing can scroll.
        position = (position + LayerRow::height + 1) % std::max(1, bar->maximum());
        bar->setValue(position);
        // repaint() paints at once, where update() would wait for the event loop and could merge
        // frames.
        area.viewport()->repaint();
    }
    settleRenders();
}
BENCHMARK(BM_Scroll500Rows)->Unit(benchmark::kMillisecond);

void BM_LiveMoveStep200_NoList(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openPage(app, 200);
    const Uuid id = editor.getCurrentDesign().layers[0].id;
    double x = 0, spent = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        moveStep(editor, id, x);
        spent += threadSeconds() - start;
    }
    reportMainThread(state, spent);
    // All the steps belong to one gesture, ended only after the figures are taken.
    editor.endGesture();
    settleRenders();
}
BENCHMARK(BM_LiveMoveStep200_NoList)->Unit(benchmark::kMillisecond);

void BM_LiveMoveStep200_ListFollows(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openPage(app, 200);
    const Uuid id = editor.getCurrentDesign().layers[0].id;
    {
        LayersList list(editor);
        list.resize(276, 8000);
        list.show();
        // The first layout and thumbnails are finished before timing starts, so the steps pay only
        // for following the move.
        settleRenders();
        double x = 0, spent = 0;
        for (auto _ : state) {
            const double start = threadSeconds();
            moveStep(editor, id, x);
            spent += threadSeconds() - start;
        }
        reportMainThread(state, spent);
        editor.endGesture();
        settleRenders();
    }
}
BENCHMARK(BM_LiveMoveStep200_ListFollows)->Unit(benchmark::kMillisecond);

// The peer: the list made again at every step.
void BM_LiveMoveStep200_ListRebuilt(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openPage(app, 200);
    const Uuid id = editor.getCurrentDesign().layers[0].id;
    double x = 0, spent = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        moveStep(editor, id, x);
        // Built inside the timed span but destroyed at the end of the loop body, after spent is
        // added up: the destructor shows in the benchmark's own time, not in mainThreadMs.
        LayersList list(editor);
        list.resize(276, 8000);
        list.show();
        QCoreApplication::processEvents();
        spent += threadSeconds() - start;
    }
    reportMainThread(state, spent);
    editor.endGesture();
    settleRenders();
}
BENCHMARK(BM_LiveMoveStep200_ListRebuilt)->Unit(benchmark::kMillisecond);

// A 2 s resize of one layer at 60 steps a second: its thumbnail's renders started and finished.
void BM_ThumbnailRendersInATwoSecondResize(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = openPage(app, 20);
    LayersList list(editor);
    list.resize(276, 1200);
    list.show();
    settleRenders();
    const Uuid id = editor.getCurrentDesign().layers[0].id;
    LayerThumb* thumb = list.row(id)->thumb();
    // Renders made while the list first appeared are subtracted through these starting counts.
    const std::uint64_t started0 = thumb->rendersStarted();
    const std::uint64_t finished0 = thumb->rendersFinished();
    std::uint64_t steps = 0;
    for (auto _ : state) {
        double w = 100;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            w += 2;
            editor.updateSelectedLayersDuringDrag([w](Layer& l) { l.frame.size.width = w; });
            ++steps;
            // The deadline advances by a fixed period, not from the current time, so a late step
            // is followed at once by the next and the pace holds: 2 s / 16.667 ms gives about 120
            // steps, taking the width from 100 to about 340.
            next += std::chrono::microseconds(16667);
            while (std::chrono::steady_clock::now() < next) QCoreApplication::processEvents();
        }
    }
    // Read before the gesture ends, so these cover the drag alone; finishedAfter is read once the
    // remaining renders have settled.
    const std::uint64_t started = thumb->rendersStarted() - started0;
    const std::uint64_t finished = thumb->rendersFinished() - finished0;
    editor.endGesture();
    settleRenders();
    state.counters["steps"] = double(steps);
    state.counters["started"] = double(started);
    state.counters["finished"] = double(finished);
    state.counters["finishedAfter"] = double(thumb->rendersFinished() - finished0);
}
// One iteration is enough, as the body itself lasts 2 s.
BENCHMARK(BM_ThumbnailRendersInATwoSecondResize)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
