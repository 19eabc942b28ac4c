// The agent's content-aware fill: use_selection "content_fill" on a 2048 × 2048 picture layer
// with a 256 × 256 selection, through the checked call, against the fill kernel alone
// (inpaintSelection) on the same picture and mask in the same run. The tool adds loading the
// picture, writing the result as a picture file and the layer edit; each run is undone so
// every fill starts from the same cached picture. The main thread runs the event loop the
// tool resumes on, as in the application. Two pictures: gradients under a fine checker (a PNG),
// and a photograph's smooth shading and grain (a JPEG), whose result file costs the most to
// write.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <optional>
#include <thread>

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

void runContentFillTool(benchmark::State& state, std::string_view file,
                        std::string_view extension) {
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
    for (auto _ : state) {
        if (!runTool(use, {{"action", "content_fill"}})) state.SkipWithError("content_fill failed");
        state.PauseTiming();
        editor.undo();
        state.ResumeTiming();
    }
    AgentTools::bindAppModel(nullptr);
}

void runInpaintSelectionAlone(benchmark::State& state, const QImage& picture) {
    const QImage mask = makeHoleMask();
    for (auto _ : state) {
        const std::optional<QImage> filled = inpaintSelection(picture, mask);
        if (!filled) state.SkipWithError("inpaint failed");
        benchmark::DoNotOptimize(filled);
    }
}

void BM_ContentFillTool(benchmark::State& state) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    makePicture().save(&buffer, "PNG");
    runContentFillTool(state, std::string_view(png.constData(), png.size()), "png");
}
BENCHMARK(BM_ContentFillTool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InpaintSelectionAlone(benchmark::State& state) {
    runInpaintSelectionAlone(state,
                             makePicture().convertToFormat(QImage::Format_RGBA8888_Premultiplied));
}
BENCHMARK(BM_InpaintSelectionAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContentFillToolPhoto(benchmark::State& state) {
    runContentFillTool(state, makePhotoJpeg(), "jpg");
}
BENCHMARK(BM_ContentFillToolPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photograph as the tool's loader gives it.
void BM_InpaintSelectionAlonePhoto(benchmark::State& state) {
    const std::string jpeg = makePhotoJpeg();
    runInpaintSelectionAlone(
        state, QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()))
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
BENCHMARK(BM_InpaintSelectionAlonePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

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
