// The agent's content-aware fill: use_selection "content_fill" on a 2048 × 2048 picture layer
// with a 256 × 256 selection, through the checked call, against the fill kernel alone
// (inpaintSelection) on the same picture and mask in the same run. The tool adds loading the
// picture, writing the result as a picture file and the layer edit; each run is undone so
// every fill starts from the same cached picture. The main thread runs the event loop the
// tool resumes on, as in the application. Two pictures: gradients under a fine checker (a PNG),
// and a photograph's smooth shading and grain (a JPEG), whose result file costs the most to
// write. The tool and the fill alone take turns in each of 15 rounds; the medians are reported
// with their ratio and the load.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "support/BenchApp.h"
#include "support/PhotoJpeg.h"

namespace pelmora {
namespace {

constexpr int kSide = 2048;
constexpr int kHole = 256;

// A picture with detail everywhere: two gradients and a fine checker.
QImage makePicture() {
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            row[x] = qRgb(x / 8, y / 8, ((x / 4 + y / 4) % 2) * 120 + 40);
    }
    return image;
}

// The top left 2048 × 2048 of the 4000 × 3000 photograph, as JPEG bytes.
std::string makePhotoJpeg() {
    const std::string whole = bench::photoJpeg(3);
    const QImage photo =
        QImage::fromData(reinterpret_cast<const uchar*>(whole.data()), int(whole.size()))
            .copy(0, 0, kSide, kSide);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "jpeg", 92);
    return jpeg.toStdString();
}

QImage makeHoleMask() {
    QImage mask(kSide, kSide, QImage::Format_Grayscale8);
    mask.fill(0);
    const int at = (kSide - kHole) / 2;
    for (int y = at; y < at + kHole; ++y) std::fill_n(mask.scanLine(y) + at, kHole, 255);
    return mask;
}

bench::BenchApp* app = nullptr;

// Runs a tool on the main thread (this one) and turns the event loop until it has answered.
bool runTool(const AgentTool& tool, const Json& arguments) {
    std::optional<bool> ok;
    startTask(AgentTools::callTool(tool, arguments),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { ok = !r.failed(); }));
    while (!ok) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return *ok;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The tool and the kernel alone taking turns in each iteration (which goes first alternates),
// so both see the same load; the medians of each and their ratio.
void runContentFill(benchmark::State& state, std::string_view file, std::string_view extension,
                    const QImage& alonePicture) {
    const std::optional<Asset> asset = app->app().getLibrary().addData(
        file, AssetKind::image, "Picture", extension, AssetOrigin::imported(), {});
    if (!asset) return state.SkipWithError("no asset");
    Project project = Project::create(CanvasFormat::presets()[0], "Fill");
    Layer layer;
    layer.name = "Picture";
    ImageContent image;
    image.assetID = asset->id;
    layer.content = LayerContent::image(image);
    layer.frame = {{0, 0}, {kSide, kSide}};
    project.designs.mutableAt(0).size = {kSide, kSide};
    project.designs.mutableAt(0).layers = {layer};
    ProjectEditor& editor = app->open(project);
    AgentTools::bindAppModel(&app->app());
    const AgentTool& select = *AgentTools::findTool("select_pixels");
    const AgentTool& use = *AgentTools::findTool("use_selection");
    const double at = (kSide - kHole) / 2.0;
    const Json selection{{"layer_id", layer.id.toString()}, {"shape", "rect"}, {"rect", {at, at, kHole, kHole}}};
    if (!runTool(select, selection)) return state.SkipWithError("select_pixels failed");
    const QImage mask = makeHoleMask();
    std::vector<double> tool, alone;
    bool toolFirst = true;
    const auto runTheTool = [&] {
        const auto start = std::chrono::steady_clock::now();
        if (!runTool(use, {{"action", "content_fill"}})) state.SkipWithError("content_fill failed");
        tool.push_back(secondsSince(start));
        editor.undo();
    };
    const auto runAlone = [&] {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<QImage> filled = inpaintSelection(alonePicture, mask);
        alone.push_back(secondsSince(start));
        if (!filled) state.SkipWithError("inpaint failed");
        benchmark::DoNotOptimize(filled);
    };
    for (auto _ : state) {
        if (toolFirst) {
            runTheTool();
            runAlone();
        } else {
            runAlone();
            runTheTool();
        }
        toolFirst = !toolFirst;
        state.SetIterationTime(tool.back());
    }
    AgentTools::bindAppModel(nullptr);
    const double t = medianOf(tool), a = medianOf(alone);
    state.counters["tool_ms"] = t * 1e3;
    state.counters["alone_ms"] = a * 1e3;
    state.counters["tool_over_alone"] = a > 0 ? t / a : 0;
    state.counters["rounds"] = double(tool.size());
    double load = 0;
    if (getloadavg(&load, 1) == 1) state.counters["load"] = load;
}

// Rounds enough for a steady median of each (the fill alone takes a few hundred ms).
constexpr int kFillRounds = 15;

void BM_ContentFill(benchmark::State& state) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    makePicture().save(&buffer, "PNG");
    runContentFill(state, std::string_view(png.constData(), png.size()), "png",
                   makePicture().convertToFormat(QImage::Format_RGBA8888_Premultiplied));
}
BENCHMARK(BM_ContentFill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kFillRounds);

// The photograph; the kernel alone gets it as the tool's loader gives it.
void BM_ContentFillPhoto(benchmark::State& state) {
    const std::string jpeg = makePhotoJpeg();
    runContentFill(state, jpeg, "jpg",
                   QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()))
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
BENCHMARK(BM_ContentFillPhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kFillRounds);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    pelmora::bench::BenchApp bench;
    pelmora::app = &bench;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
