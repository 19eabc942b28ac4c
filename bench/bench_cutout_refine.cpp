// The cut-out refinement's hot paths: one live frame of a stroke at 1000 x 1000 display
// pixels (the session's 1800 x 1800 mask stretched to the display and composed with the
// picture and its 22 % ghost), beside one QPainter::drawImage of a 1000 x 1000 picture; and
// one stroke's save (PNG encoding of the 1800 x 1800 grey mask and storing it in the media
// library), beside QImageWriter writing the same PNG to a file.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include "render/CutoutComposite.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"

namespace {

using namespace pelmora;

// Times two pairs of benchmarks that share inputs, so each library path can be read against its
// plain Qt peer. The frame pair starts from the same generated picture, and the save pair encodes
// the same generated mask. Inputs are built before the timed loops, after guiApp() has made the
// application. The sides are fixed here, but sessionMask() draws at literal coordinates that
// assume a side of 1800.
constexpr int kShown = 1000;
constexpr int kMaskSide = 1800;

// The first call builds the application and later calls return the same one. QGuiApplication keeps
// references to argc and argv, so these are static as well and declared ahead of it.
QGuiApplication& guiApp() {
    static int argc = 1;
    static char name[] = "bench_cutout_refine";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

// Alpha is 0xFF in every pixel, so premultiplied and plain colour values are equal. At x = 100, y
// = 50, red is 850 & 0xFF = 82, green is 100 ^ 50 = 86 and blue is 50.
QImage shownPicture() {
    QImage image(kShown, kShown, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kShown; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kShown; ++x)
            row[x] = 0xFF000000u | std::uint32_t((x * 7 + y * 3) & 0xFF) << 16 |
                     std::uint32_t((x ^ y) & 0xFF) << 8 | std::uint32_t(y & 0xFF);
    }
    return image;
}

// A mask of the session's size: a disc shown, the rest hidden, a stroke erased across it.
QImage sessionMask() {
    QImage mask(kMaskSide, kMaskSide, QImage::Format_Grayscale8);
    // A new QImage has uninitialised pixels, and the disc covers only part of them.
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(900, 900), 700, 700);
    // The erased band covers y 870 to 930. Its round caps reach x 270 and 1530, still inside the
    // disc, which spans 200 to 1600.
    p.setPen(QPen(Qt::black, 60, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(300, 900), QPointF(1500, 900));
    return mask;
}

void BM_RefineCompositeFrame1000(benchmark::State& state) {
    guiApp();
    const QImage picture = shownPicture();
    const QImage mask = sessionMask();
    QImage shownMask, out;
    const Rect whole{{0, 0}, {1, 1}};
    for (auto _ : state) {
        // The scaled mask must come first, because composeCutout() reads it at the picture's size.
        scaleMaskCrop(mask, whole, picture.size(), shownMask);
        composeCutout(picture, shownMask, out);
        benchmark::DoNotOptimize(out.constBits());
    }
    // A rate divides by elapsed time, here wall time because of UseRealTime: 50 frames in 0.2 s
    // give 250.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RefineCompositeFrame1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QPainterDrawImage1000(benchmark::State& state) {
    guiApp();
    const QImage picture = shownPicture();
    QImage target(kShown, kShown, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing is part of the timed work, and it keeps one pass from drawing over the last
        // one's pixels.
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.drawImage(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QPainterDrawImage1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefineStrokeSave(benchmark::State& state) {
    guiApp();
    // mkdtemp() replaces the six X's in place, so the path has to be a writable string.
    std::string folder = (std::filesystem::temp_directory_path() / "pelmora-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return state.SkipWithError("no folder");
    ::setenv("PELMORA_HOME", folder.c_str(), 1);
    const QImage mask = sessionMask();
    MediaLibrary library;
    for (auto _ : state) {
        const std::optional<std::string> png = encodePNG(mask);
        // A failed encoding skips the store and leaves asset empty, so one check below covers both
        // failures.
        const std::optional<Asset> asset = png ? library.addData(*png, AssetKind::image, "Photo · cutout",
                                                                 "png", AssetOrigin::edited("cutout-mask"), {})
                                               : std::nullopt;
        if (!asset) return state.SkipWithError("not stored");
        // The stored file is deleted with the clock stopped, so files do not pile up and the
        // deletion stays out of the result.
        state.PauseTiming();
        if (const auto url = MediaLibrary::makeAssetURL(*asset)) std::filesystem::remove(*url);
        state.ResumeTiming();
    }
    // With an error code, remove_all() reports a failed clean-up there instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RefineStrokeSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QImageWriterSamePNG(benchmark::State& state) {
    guiApp();
    const QImage mask = sessionMask();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench-cutout-mask.png";
    for (auto _ : state) {
        // Each pass makes a new writer on the same path, so it overwrites one file.
        QImageWriter writer(QString::fromStdString(file.string()), "png");
        if (!writer.write(mask)) return state.SkipWithError("not written");
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_QImageWriterSamePNG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
