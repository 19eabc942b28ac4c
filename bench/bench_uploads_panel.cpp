// The uploads panel over a library of 5,000 assets: the filter pass of one render, the main
// thread's time to open the panel (beside a widget per asset, the peer), the time to draw one
// frame of the grid while it scrolls, and the main thread's share of importing another
// project's first page from a 5 MB project file.

#include <benchmark/benchmark.h>

#include <ctime>

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QWidget>

#include "appmodel/AppModel.h"
#include "editor/LibraryImports.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/BenchApp.h"
#include "ui/design/UploadGrid.h"
#include "ui/design/UploadsPanel.h"
#include "ui/kit/Theme.h"
#include "ui/shell/UploadTile.h"

namespace {

using namespace pelmora;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
// globals that outlast it.
int argc = 1;
// An array rather than a literal, because argv needs a pointer to writable characters.
char name[] = "bench_uploads_panel";
char* argv[] = {name, nullptr};

// Makes the application on the first call and returns the same one afterwards. It is never
// deleted, so no Qt teardown runs among the static destructors at exit. Each benchmark that builds
// widgets calls this first, since a QWidget cannot be made without it.
QApplication& application() {
    static QApplication* made = [] {
        // Has to come before the constructor, which picks the platform plugin. A value already set
        // in the environment is kept.
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(argc, argv);
        Theme::applyTo(*app);
        return app;
    }();
    return *made;
}

double mainThreadSeconds() {
    timespec now{};
    // Counts only the processor time of the calling thread: time spent asleep or used by other
    // threads is left out. A reading means something only as a difference from another one on the
    // same thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// 5,000 records (no files: the tiles show their placeholders), kinds and origins mixed.
std::vector<Asset> manyAssets(int count) {
    std::vector<Asset> assets;
    for (int i = 0; i < count; ++i) {
        // The test for 5 comes first, so asset 35 is a video although 7 divides it too. Of any 35
        // assets in a row, 7 are videos, 4 are audio and 24 are images.
        const AssetKind kind = i % 5 == 0 ? AssetKind::video : i % 7 == 0 ? AssetKind::audio : AssetKind::image;
        Asset asset = Asset::make(kind, "asset " + std::to_string(i), Uuid::random().toString() + ".png",
                                  i % 3 == 0 ? AssetOrigin::generated("flux", "a prompt of some length")
                                             : AssetOrigin::imported(),
                                  {});
        asset.duration = 12.5;
        asset.pixelWidth = 1080;
        asset.pixelHeight = 1920;
        assets.push_back(std::move(asset));
    }
    return assets;
}

void BM_FilterFiveThousand(benchmark::State& state) {
    const std::vector<Asset> assets = manyAssets(5000);
    for (auto _ : state) {
        // Each pass returns a new vector, so the cost of building the result belongs to the
        // measured work.
        std::vector<Asset> kept = UploadsPanel::filteredAssets(assets, AssetKind::image, UploadsPanel::ai);
        benchmark::DoNotOptimize(kept.data());
    }
}
BENCHMARK(BM_FilterFiveThousand)->Unit(benchmark::kMicrosecond);

void BM_OpenFiveThousand_Virtualised(benchmark::State& state) {
    application();
    bench::BenchApp app;
    // The library is filled before the loop, so the panel finds all the assets in place when it is
    // built.
    app.app().getLibrary().setAssets(manyAssets(5000));
    app.open(Project::create(CanvasFormat{"square", "Square", {1080, 1080}, "square", false}, "Bench"));
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        UploadsPanel panel(app.app(), app.editor());
        panel.resize(330, 720);
        panel.show();
        // Showing a widget leaves layout and painting to events; running them here brings the
        // first paint into the measured time.
        QCoreApplication::processEvents();
        // Read before the panel goes out of scope, so destroying it is missing from mainThreadMs,
        // though the benchmark's own time includes it.
        spent += mainThreadSeconds() - start;
    }
    // The sum is in seconds; kAvgIterations divides it by the number of iterations, giving
    // milliseconds for one opening.
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenFiveThousand_Virtualised)->Unit(benchmark::kMillisecond);

// The peer: one tile widget per asset in a two-column grid.
void BM_OpenFiveThousand_WidgetPerAsset(benchmark::State& state) {
    application();
    const std::vector<Asset> all = manyAssets(5000);
    const std::vector<Asset> assets = UploadsPanel::filteredAssets(all, AssetKind::image, UploadsPanel::all);
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        // Owns the layout and, through it, becomes the parent of every tile, so its destructor
        // frees them all at the end of the iteration, after the clock has been read.
        QWidget content;
        auto* grid = new QGridLayout(&content);
        grid->setSpacing(8);
        // Fills the two columns row by row: asset 5 goes to row 2, column 1.
        for (std::size_t i = 0; i < assets.size(); ++i)
            grid->addWidget(new UploadTile(assets[i]), int(i / 2), int(i % 2));
        content.resize(302, 720);
        content.show();
        QCoreApplication::processEvents();
        spent += mainThreadSeconds() - start;
    }
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenFiveThousand_WidgetPerAsset)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of scrolling: the grid moves by a step and repaints what is in view.
void BM_ScrollFrame(benchmark::State& state) {
    application();
    bench::BenchApp app;
    app.app().getLibrary().setAssets(manyAssets(5000));
    app.open(Project::create(CanvasFormat{"square", "Square", {1080, 1080}, "square", false}, "Bench"));
    // Built once, outside the loop, so that opening the panel does not count towards a frame.
    UploadsPanel panel(app.app(), app.editor());
    panel.resize(330, 720);
    panel.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = panel.grid()->verticalScrollBar();
    int step = 0;
    double worst = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        // Moves on by 37 and wraps before the end: with a maximum of 1,000, step 27 gives 999 and
        // step 28 gives 36. The max avoids a division by zero when there is nothing to scroll.
        bar->setValue((++step * 37) % std::max(1, bar->maximum()));
        // repaint draws at once, whereas update would only queue an event that falls outside the
        // measured span.
        panel.grid()->viewport()->repaint();
        const double spent = mainThreadSeconds() - start;
        worst = std::max(worst, spent);
    }
    // The slowest single frame, not an average, so it is set without the averaging flag.
    state.counters["worstFrameMs"] = worst * 1000;
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

// A project file of about 5 MB: one page of many text layers.
Project largeProject() {
    Project project = Project::create(CanvasFormat{"square", "Square", {1080, 1080}, "square", false}, "Large");
    Design page;
    page.id = Uuid::random();
    page.name = "Big";
    page.size = {1080, 1080};
    for (int i = 0; i < 9000; ++i) {
        Layer layer;
        // The padding alone adds 9,000 * 200 = 1.8 million characters to the file.
        layer.name = "Layer " + std::to_string(i) + std::string(200, 'x');
        // Spreads the layers over the page: layer 1,500 sits at x = 500, y = 100.
        layer.frame = Rect{{double(i % 1000), double(i % 700)}, {100, 40}};
        page.layers.push_back(std::move(layer));
    }
    // Replaces whatever pages the new project came with, so the large page is the only one.
    project.designs = {page};
    return project;
}

void BM_ImportPageOfFiveMegabytes_MainThread(benchmark::State& state) {
    application();
    bench::BenchApp app;
    const Project other = largeProject();
    app.app().getProjects().save(other);
    // file_size throws when the file is missing, so this can only follow the save.
    state.counters["fileMB"] =
        double(std::filesystem::file_size(ProjectStore::makeProjectURL(other.id))) / 1e6;
    app.open(Project::create(CanvasFormat{"square", "Square", {1080, 1080}, "square", false}, "Open"));
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        // The callback holds a reference to this flag, so the iteration must not end before the
        // callback has run; the wait below sees to that. It is set whatever the result holds.
        bool done = false;
        startTask(importPageOfProject(QPointer<ProjectEditor>(&app.editor()), other.id),
                  std::function<void(TaskResult<bool>)>([&](TaskResult<bool>) { done = true; }));
        // The thread's own clock: waiting for the worker costs the main thread nothing.
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        spent += mainThreadSeconds() - start;
        // Takes the imported page out again so that pages do not pile up from one iteration to the
        // next. It comes after the clock is read, so mainThreadMs leaves it out.
        app.editor().undo();
    }
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ImportPageOfFiveMegabytes_MainThread)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
