// The prompt bar's reference picture at submit: a 24 MP photograph-like JPEG (6000 x 4000) read
// at most 1536 px on its longer side and encoded as PNG, with the decoder scaling as it reads
// (PromptRequests::makeReferencePNG), beside a full decode, a smooth resize and the same PNG
// encoding (zlib's fastest level).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "support/LoopbackBench.h"
#include "ui/prompt/PromptRequests.h"

namespace {

using namespace pelmora;

// The 24 MP photograph in a file of its own, made once.
const std::filesystem::path& photoFile() {
    static const std::filesystem::path file = [] {
        bench::benchApplication();
        QImage image(6000, 4000, QImage::Format_RGB32);
        std::mt19937 random(97);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(random() % 24);
                const int r = int(128 + 100 * std::sin(x / 300.0)) + grain;
                const int g = int(128 + 100 * std::cos(y / 250.0)) + grain;
                const int b = int(128 + 60 * std::sin((x + y) / 500.0)) + grain;
                row[x] = qRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255));
            }
        }
        const auto path = std::filesystem::temp_directory_path() / "pelmora-bench-reference-24mp.jpg";
        image.save(QString::fromStdString(path.string()), "JPEG", 92);
        return path;
    }();
    return file;
}

void BM_ReferenceScaledDecode(benchmark::State& state) {
    const auto& file = photoFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<std::string> png = PromptRequests::makeReferencePNG(file);
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReferenceScaledDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceFullDecodeAndResize(benchmark::State& state) {
    const auto& file = photoFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QImage full(QString::fromStdString(file.string()));
        const QImage small = full.scaled(1536, 1536, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(PromptRequests::referenceQuality);
        writer.write(small);
        bytes = static_cast<std::size_t>(png.size());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReferenceFullDecodeAndResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
