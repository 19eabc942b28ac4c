// The photo editor's work off the main thread. The eighteen look thumbnails of a 256-pixel
// picture (the strip's render, the picture already loaded). Magic layers on a 3000 x 2000 photo
// with a subject (subject cut, subject mask, grown mask, inpainting, both PNGs and the edit)
// beside inpaintSelection alone under the same grown mask. And the main thread while the
// subject chip's search runs on a worker: the longest gap between two turns of its event loop.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include "editor/PictureEdits.h"
#include "render/SelectionMasks.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"
#include "support/BenchApp.h"
#include "ui/image/FilterStrip.h"

namespace {

using namespace pelmora;
using Clock = std::chrono::steady_clock;

// A textured disc over a plain ground.
QImage photoWithSubject(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise at each call, so repeated runs work on the same picture.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> hue(0, 359);
    // The disc is centred with a radius of a third of the height: for 3000 x 2000 it lies about
    // (1500, 1000) with radius 666.7, about 23% of the picture.
    const double cx = width / 2.0, cy = height / 2.0, r = height / 3.0;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            row[x] = dx * dx + dy * dy <= r * r ? QColor::fromHsv(hue(random), 230, 240).rgb()
                                                : qRgb(205, 205, 200);
        }
    }
    return picture;
}

// Puts the picture into the host's library as an imported PNG, encoded in memory, and returns the
// asset's id. PNG is lossless, so the noise is kept pixel for pixel.
Uuid store(bench::BenchApp& host, const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    return host.app()
        .getLibrary()
        .addData(bytes.toStdString(), AssetKind::image, "Photo", "png", AssetOrigin::imported(), {})
        ->id;
}

// One page of exactly the picture's size, its single layer the photo spread over the whole page.
// The benchmarks below rely on this when they take layers[0] as the photo.
Project photoProject(const Uuid& asset, Size size) {
    Project project;
    project.name = "Photo";
    Design page;
    page.size = size;
    ImageContent image;
    image.assetID = asset;
    page.layers.push_back(
        ProjectEditor::makePlainLayer("Photo", LayerContent::image(image), {{0, 0}, size}));
    project.designs = {page};
    return project;
}

void BM_LookThumbnails(benchmark::State& state) {
    bench::BenchApp host;
    const Uuid asset = store(host, photoWithSubject(256, 170));
    FilterStrip::renderThumbnails(asset);  // the picture loaded and cached once
    for (auto _ : state) benchmark::DoNotOptimize(FilterStrip::renderThumbnails(asset));
}

void BM_MagicLayers3000(benchmark::State& state) {
    bench::BenchApp host;
    const Uuid asset = store(host, photoWithSubject(3000, 2000));
    ProjectEditor& editor = host.open(photoProject(asset, {3000, 2000}));
    const Uuid layerID = editor.getCurrentDesign().layers[0].id;
    for (auto _ : state) {
        bool done = false;
        // The callback holds done by reference. The wait below does not leave the iteration before
        // the callback has run, so the local is still alive when it is set.
        editor.makeMagicLayers(layerID, [&](bool) { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Undo puts back the single photo layer, so each iteration cuts the same page instead of
        // one already split. Its cost stays out of the measure.
        state.PauseTiming();
        editor.undo();
        state.ResumeTiming();
    }
}

void BM_InpaintAlone3000(benchmark::State& state) {
    const QImage picture = photoWithSubject(3000, 2000);
    // The mask is found, decoded and grown once before the loop, so the time is that of inpainting
    // alone.
    const std::optional<QImage> mask = decodeCGImage(*makeSubjectMaskPNG(picture, false));
    const std::optional<QImage> grown = expandMask(mask->convertToFormat(QImage::Format_Grayscale8), 20);
    for (auto _ : state) benchmark::DoNotOptimize(inpaintSelection(picture, *grown));
}

void BM_MainThreadDuringSubjectSearch(benchmark::State& state) {
    bench::BenchApp host;
    const Uuid asset = store(host, photoWithSubject(4000, 3000));
    ProjectEditor& editor = host.open(photoProject(asset, {4000, 3000}));
    const Uuid layerID = editor.getCurrentDesign().layers[0].id;
    // Kept over all the iterations, so the counter gives the worst gap of the whole run, not a
    // mean.
    double longest = 0;
    for (auto _ : state) {
        bool done = false;
        selectLayerSubject(editor, layerID, [&](bool) { done = true; });
        Clock::time_point last = Clock::now();
        while (!done) {
            // Returns as soon as nothing is pending, or after about 5 ms of events, so a much
            // longer gap means that one event held the thread. Turns ending at 0, 1 and 13 ms give
            // a longest gap of 12. The turn that runs the callback is counted too.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
    }
    state.counters["longest_main_gap_ms"] = longest;
}

}  // namespace

// Real time is needed throughout, as work on other threads would not show in the main thread's
// processor time.
BENCHMARK(BM_LookThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicLayers3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InpaintAlone3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MainThreadDuringSubjectSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when it is made. It
    // replaces a value already set, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
