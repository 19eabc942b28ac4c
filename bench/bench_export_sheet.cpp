// The export sheet's hot paths. A page written as a PNG (rendered, encoded and written
// atomically) at 1080 × 1920 ×1 and on an A4 poster at ×3, with peak memory, beside QPainter
// drawing the same layers from bitmaps rendered once and Qt writing the PNG. And the main
// thread's time for one progress report of a movie export while the sheet shows it, beside a
// bare label and bar brought up to date alone.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <cstdlib>
#include <filesystem>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "render/RenderScope.h"
#include "support/TwentyLayerPage.h"
#include "ui/frame/EditorView.h"
#include "ui/frame/ExportRun.h"
#include "ui/frame/ExportSheet.h"
#include "ui/kit/Theme.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_export_sheet";
char* argv[] = {name, nullptr};

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("pelmora-bench-export-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("PELMORA_HOME", (path / "home").c_str(), 1);
        ::setenv("PELMORA_CLOUD_URL", "http://127.0.0.1:9", 1);
        return path;
    }();
    return folder;
}

// The twenty-layer page, or the same layers spread over an A4 poster.
Design pageOf(bool a4) {
    Design page = bench::bench().page;
    if (a4) {
        const double sx = 2480.0 / 1080, sy = 3508.0 / 1920;
        for (std::size_t i = 0; i < page.layers.size(); ++i) {
            Layer& layer = page.layers.mutableAt(i);
            layer.frame = {{layer.frame.origin.x * sx, layer.frame.origin.y * sy},
                           {layer.frame.size.width * sx, layer.frame.size.height * sy}};
        }
        page.size = {2480, 3508};
    }
    return page;
}

void PageExport(benchmark::State& state, bool a4, double scale) {
    const Design page = pageOf(a4);
    const RenderScope& scope = bench::bench().scope;
    ExportRun::PageChoices choices;
    choices.scale = scale;
    const auto file = scratch() / "page.png";
    const long before = peakResidentKiB();
    for (auto _ : state) {
        const ExportRun::PageOutcome outcome = ExportRun::writePageFile(page, scope, file, choices);
        if (!outcome.written) state.SkipWithError("the page was not written");
    }
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024;
    state.counters["peak_rise_MiB"] = double(peakResidentKiB() - before) / 1024;
}

// The peer: each layer rendered alone once (the cached bitmaps), then per iteration QPainter
// draws them over the background at the scale and Qt writes the PNG.
void PageExportPeer(benchmark::State& state, bool a4, double scale) {
    const Design page = pageOf(a4);
    const RenderScope& scope = bench::bench().scope;
    // Each bitmap kept at the size of its layer's box (with room for its effects).
    std::vector<std::pair<QPoint, QImage>> layers;
    for (const Layer& layer : page.layers) {
        Design alone = page;
        alone.layers = {layer};
        alone.background = Fill::color(RGBA{0, 0, 0, 0});
        const auto picture = RenderScope::renderDesignAtScale(alone, scope, scale);
        if (!picture) continue;
        const QRect box = QRectF(layer.frame.origin.x * scale, layer.frame.origin.y * scale,
                                 layer.frame.size.width * scale, layer.frame.size.height * scale)
                              .toAlignedRect()
                              .adjusted(-40, -40, 40, 40)
                              .intersected(picture->rect());
        layers.emplace_back(box.topLeft(), picture->copy(box));
    }
    const auto file = QString::fromStdString((scratch() / "peer.png").string());
    const long before = peakResidentKiB();
    for (auto _ : state) {
        QImage out(static_cast<int>(page.size.width * scale), static_cast<int>(page.size.height * scale),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter painter(&out);
        for (const auto& [at, layer] : layers) painter.drawImage(at, layer);
        painter.end();
        if (!out.save(file, "PNG")) state.SkipWithError("the peer's PNG was not written");
    }
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024;
    state.counters["peak_rise_MiB"] = double(peakResidentKiB() - before) / 1024;
}

void BM_PageExport1080x1920x1_Ours(benchmark::State& s) { PageExport(s, false, 1); }
void BM_PageExport1080x1920x1_QPainter(benchmark::State& s) { PageExportPeer(s, false, 1); }
void BM_PageExportA4x3_Ours(benchmark::State& s) { PageExport(s, true, 3); }
void BM_PageExportA4x3_QPainter(benchmark::State& s) { PageExportPeer(s, true, 3); }

// One progress report of a running movie export: delivered on the main thread to the export's
// state, and the open sheet's bar and label brought up to date and painted.
void BM_ProgressReportMainThread(benchmark::State& state) {
    const auto folder = scratch();
    QApplication application(argc, argv);
    Theme::applyTo(application);
    UserDefaults defaults(folder / "defaults.json");
    AppSettings settings(defaults);
    AccountCenter account(settings, defaults, HttpClient::shared());
    AppModel app(defaults, &settings, &account);
    CanvasFormat format{"youtube", "YouTube video", {1920, 1080}, "play.rectangle", true};
    Project project = Project::create(format, "Bench");
    project.workspace = Workspace::montage;
    app.openEditor(project);
    EditorView view(app, *app.getEditor());
    view.resize(1480, 920);
    view.show();
    view.setShowsExport(true);
    QCoreApplication::processEvents();
    ExportSheet* sheet = view.exportSheet();
    ExportRun& run = view.exportRun();
    // A run that never reaches the encoder: the relay is what is measured.
    run.startMontage("m4a", project, folder / "none.m4a", {});
    const std::uint64_t number = run.runNumber();
    double fraction = 0;
    for (auto _ : state) {
        fraction = fraction >= 0.99 ? 0 : fraction + 0.001;
        run.reportProgress(number, fraction);
        // What the report asked of the window: layouts and the repaint of what changed (only
        // those, so the export's own end, queued behind, is not delivered and the run stays).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    state.counters["sheet_height"] = sheet->height();
    if (!run.isRunning()) state.SkipWithError("the run ended: no report was measured");
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// The peer: the least a report can cost, a bare label and bar in a window of their own brought
// up to date and repainted the same way.
void BM_ProgressReportBareBarPeer(benchmark::State& state) {
    QApplication application(argc, argv);
    Theme::applyTo(application);
    QWidget window;
    auto* label = new QLabel(&window);
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    label->setGeometry(26, 26, 428, 18);
    bar->setGeometry(26, 48, 428, 6);
    window.resize(480, 120);
    window.show();
    QCoreApplication::processEvents();
    double fraction = 0;
    for (auto _ : state) {
        fraction = fraction >= 0.99 ? 0 : fraction + 0.001;
        bar->setValue(static_cast<int>(fraction * 1000));
        label->setText(ExportSheet::makeProgressLabel(fraction));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

}  // namespace

BENCHMARK(BM_PageExport1080x1920x1_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageExport1080x1920x1_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageExportA4x3_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageExportA4x3_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ProgressReportMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ProgressReportBareBarPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
