// The design workspace's text and templates panels: the main thread's time to open the text
// panel (24 font rows in their own faces, 8 combo tiles whose previews start on the pool) with
// warm font caches, beside the same labels built as one plain QLabel per row; and the wall
// time until the first and the last of the eight template previews, rendered off the main
// thread, reach their cards. Run on two cores: taskset -c 0,1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include "model/Project.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/TextLayout.h"
#include "support/BenchApp.h"
#include "ui/design/TemplateThumb.h"
#include "ui/design/TemplatesPanel.h"
#include "ui/design/TextComboTile.h"
#include "ui/design/TextPanel.h"
#include "ui/design/TextPresets.h"
#include "ui/kit/Theme.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_text_templates_panels";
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

double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

Project storyProject() {
    return Project::create(CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", false},
                           "Bench");
}

void finishPool() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

void BM_TextPanelOpen(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = app.open(storyProject());
    {
        // Warm: the font database and the panel's faces.
        TextPanel warm(editor);
        warm.resize(330, 720);
        warm.show();
        QCoreApplication::processEvents();
    }
    finishPool();
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        {
            TextPanel panel(editor);
            panel.resize(330, 720);
            panel.show();
            QCoreApplication::processEvents();
            spent += mainThreadSeconds() - start;
        }
        state.PauseTiming();
        finishPool();
        state.ResumeTiming();
    }
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TextPanelOpen)->Unit(benchmark::kMillisecond);

// The peer: the same labels, each a QLabel whose face is resolved as it is built.
void BM_TextLabels_QLabelPerRow(benchmark::State& state) {
    application();
    const auto& families = fontFamilies();
    double spent = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        QWidget content;
        auto* column = new QVBoxLayout(&content);
        column->setSpacing(16);
        for (const char* label : {"Add a heading", "Add a subheading", "Add some body text"})
            column->addWidget(new QLabel(QString::fromUtf8(label)));
        for (const TextCombo& combo : TextCombo::all())
            column->addWidget(new QLabel(QString::fromUtf8(combo.text.data(), qsizetype(combo.text.size()))));
        for (std::size_t i = 0; i < TextPanel::fontRowCount; ++i) {
            TextStyle style = TextPanel::makeBaseStyle(std::string(families[i]), FontWeight::regular, 17);
            QFont font = resolveFont(style, 1).font;
            font.setPointSizeF(makeInterfaceFont(17).pointSizeF());
            auto* row = new QLabel(QString::fromUtf8(families[i].data(), qsizetype(families[i].size())));
            row->setFont(font);
            column->addWidget(row);
        }
        content.resize(330, 720);
        content.show();
        QCoreApplication::processEvents();
        spent += mainThreadSeconds() - start;
    }
    state.counters["mainThreadMs"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TextLabels_QLabelPerRow)->Unit(benchmark::kMillisecond);

// Wall time from showing the templates panel until its first card, then all eight, hold their
// previews; the main thread only waits on its event loop meanwhile.
void BM_TemplatePreviews(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = app.open(storyProject());
    double first = 0, last = 0, mainThread = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = mainThreadSeconds();
        TemplatesPanel panel(editor);
        panel.resize(330, 1400);
        panel.show();
        std::optional<double> firstAt;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            int done = 0;
            for (const TemplateThumb* card : panel.cards()) done += card->image() ? 1 : 0;
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done > 0 && !firstAt) firstAt = now;
            if (done == 8) {
                last += now;
                break;
            }
        }
        first += *firstAt;
        mainThread += mainThreadSeconds() - cpuStart;
        state.SetIterationTime(*firstAt);
    }
    state.counters["firstMs"] = benchmark::Counter(first * 1000, benchmark::Counter::kAvgIterations);
    state.counters["allEightMs"] = benchmark::Counter(last * 1000, benchmark::Counter::kAvgIterations);
    state.counters["mainThreadMs"] = benchmark::Counter(mainThread * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TemplatePreviews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
