// The elements panel's search and results: the wall time of one search whose four services
// answer after 200, 300, 400 and 500 ms (about the slowest, not their sum), and the main
// thread's time to show 170 results in the virtualised grid beside a widget per tile.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QWidget>

#include "appmodel/AppModel.h"
#include "platform/net/Endpoints.h"
#include "support/BenchApp.h"
#include "support/LoopbackBench.h"
#include "ui/design/ElementResults.h"
#include "ui/design/ElementSearch.h"
#include "ui/kit/Theme.h"
#include "ui/shell/SharedViews.h"

namespace {

using namespace pelmora;

// Measures two separate things: how long a search takes against a local server with fixed delays,
// and how much processor time the main thread spends showing results. The search benchmark runs
// the event loop until loading ends and reports its own wall time. The two display benchmarks
// build the same list through manyResults() and add up thread time by hand. These arguments live
// at namespace scope because QApplication keeps references to them.
int argc = 1;
char name[] = "bench_elements_panel";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication* made = [] {
        // Qt picks its platform while the application is constructed, so the default has to be set
        // before that. A value already in the environment wins.
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(argc, argv);
        Theme::applyTo(*app);
        return app;
    }();
    return *made;
}

// Counts processor time of the calling thread alone; sleeping, waiting and work on other threads
// add nothing.
double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Answers after a wait: icons 200 and 300 ms (the two sets), photos 400, community 500.
void delayedRoutes(httplib::Server& s) {
    // The handlers sleep on their worker threads, so overlapping requests need a thread each or
    // their delays would add up. The server takes ownership of the pool.
    s.new_task_queue = [] { return new httplib::ThreadPool(8); };
    s.Get("/search", [](const httplib::Request& req, httplib::Response& res) {
        // rfind() with position 0 tests only for a leading "fluent". A request without the
        // parameter gives an empty string and takes the 300 ms branch.
        const bool illustrations = req.get_param_value("prefixes").rfind("fluent", 0) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(illustrations ? 200 : 300));
        res.set_content(R"({"icons":["mdi:star","mdi:star-outline"]})", "application/json");
    });
    s.Get("/v1/images/", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        res.set_content(R"({"results":[{"id":"1","url":"http://127.0.0.1:9/p.jpg"}]})", "application/json");
    });
    s.Get("/api/v1/studio/elements", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        res.set_content(R"({"elements":[{"id":"1","url":"http://127.0.0.1:9/c.png"}]})", "application/json");
    });
}

void BM_SearchWallTime_SlowestOfFour(benchmark::State& state) {
    application();
    // The server has to be running first, since its address goes into the variables that are set
    // before the app and the search are made.
    bench::LoopbackServer server(delayedRoutes);
    ::setenv(Endpoints::iconifyVariable, (server.url() + "/").c_str(), 1);
    ::setenv(Endpoints::openverseVariable, (server.url() + "/").c_str(), 1);
    ::setenv(Endpoints::cloudVariable, server.url().c_str(), 1);
    bench::BenchApp app;
    ElementSearch search(app.app());
    int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The counter makes each query text new ("star 1", "star 2"), so no pass repeats an
        // earlier search.
        search.submit("star " + std::to_string(++round));
        while (search.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The time runs from submit() until loading ends, and UseManualTime makes this the
        // reported figure.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Read after the loop, so it counts the last search's results only.
    state.counters["results"] = static_cast<double>(search.results().size());
}
// Five fixed passes keep the run short, as each one waits on the slowest answer: about 2.5 s at
// 500 ms.
BENCHMARK(BM_SearchWallTime_SlowestOfFour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Ids and addresses carry the index, so no two items are alike; a count of zero gives an empty
// list.
std::vector<ElementItem> manyResults(int count) {
    std::vector<ElementItem> items;
    for (int i = 0; i < count; ++i) {
        ElementItem item;
        item.id = "iconify:mdi:" + std::to_string(i);
        item.source = ElementItem::Source::icon;
        item.title = "icon " + std::to_string(i);
        // Nobody answers: the tiles stay placeholders, as before their pictures arrive.
        item.thumbURL = "http://127.0.0.1:9/mdi/" + std::to_string(i) + ".svg";
        items.push_back(std::move(item));
    }
    return items;
}

void BM_ShowResults_Virtualised(benchmark::State& state) {
    application();
    bench::BenchApp app;
    const std::vector<ElementItem> items = manyResults(170);
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        ElementResultsView view(app.app().getLibrary(), {});
        view.resize(302, 600);
        view.setItems(items);
        view.show();
        // Showing a widget queues events; handling them here brings layout and painting into the
        // measured span.
        QCoreApplication::processEvents();
        // The sum is taken before the view goes out of scope, so its destruction is left out of
        // mainThreadMs.
        spent += mainThreadSeconds() - start;
    }
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowResults_Virtualised)->Unit(benchmark::kMillisecond);

// The peer: one widget per tile in a grid of three columns, in a scroll area's content.
void BM_ShowResults_WidgetPerTile(benchmark::State& state) {
    application();
    const std::vector<ElementItem> items = manyResults(170);
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        QWidget content;
        auto* grid = new QGridLayout(&content);
        grid->setSpacing(8);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The address is optional and is dereferenced unchecked, which holds because
            // manyResults() sets it on every item. addWidget() makes the tile a child of content,
            // which deletes it at the end of the pass.
            auto* tile = new RemoteThumb(QUrl(QString::fromStdString(*items[i].thumbURL)), ContentMode::fit);
            tile->setFixedHeight(86);
            // Item 7 lands in row 2, column 1. The 170 items fill 57 rows, the last holding two.
            grid->addWidget(tile, int(i / 3), int(i % 3));
        }
        content.resize(302, 600);
        content.show();
        QCoreApplication::processEvents();
        spent += mainThreadSeconds() - start;
    }
    // kAvgIterations divides the sum by the number of passes: 0.3 s over 100 passes reads as 3 ms.
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowResults_WidgetPerTile)->Unit(benchmark::kMillisecond);

}  // namespace
