// Saving a page as a Photoshop file: an A4 page (595 × 842) of 30 layers at scale 1, beside
// exporting the same page as PNG in the same run (render and encode); and PackBits on the
// page's rows beside zlib at level 1 on the same rows.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <QGuiApplication>

#include "psd/PSDWriter.h"
#include "render/ImageEncoders.h"
#include "render/RenderScope.h"

namespace {

using namespace pelmora;

// Thirty layers in a grid of five columns and six rows, cycling through three kinds by i % 3:
// text, a gradient with a shadow, and a translucent colour blended with multiply. Nothing here is
// random, so the Photoshop and PNG benchmarks and pageRows work on equal pages.
Design a4Page() {
    Design design;
    design.size = {595, 842};
    design.background = Fill::color({0.96, 0.95, 0.92, 1});
    for (int i = 0; i < 30; ++i) {
        Layer layer;
        layer.name = "Layer " + std::to_string(i);
        // Layer 7 is column 2, row 1, so it starts at (220, 150). Columns are 100 apart but layers
        // are 150 wide, so neighbours in a row overlap by 50; rows are 130 apart for a height of
        // 110 and leave a gap of 20. The last layer ends at (570, 780), inside the page.
        layer.frame = Rect{{20.0 + (i % 5) * 100, 20.0 + (i / 5) * 130}, {150, 110}};
        if (i % 3 == 0) {
            TextStyle style;
            style.fontName = "DejaVu Sans";
            style.size = 24;
            style.fill = Fill::color({0.1, 0.1, 0.2, 1});
            layer.content = LayerContent::text({"Heading " + std::to_string(i), style});
        } else if (i % 3 == 1) {
            layer.content = LayerContent::color(
                Fill::linear({{RGBA{0.9, 0.3, 0.2, 1}, 0}, {RGBA{0.2, 0.4, 0.9, 1}, 1}}, 45));
            layer.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.4}, 6, 4, 4};
        } else {
            layer.content = LayerContent::color(Fill::color({0.3, 0.7, 0.4, 0.8}));
            layer.blend = BlendMode::multiply;
        }
        design.layers.push_back(std::move(layer));
    }
    return design;
}

void BM_WritePSD(benchmark::State& state) {
    const Design design = a4Page();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const PSDWriter::Output out = PSDWriter::write(design, RenderScope{}, 1);
        bytes = out.bytes.size();
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePSD)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same page rendered and encoded as PNG.
void BM_ExportPNG(benchmark::State& state) {
    const Design design = a4Page();
    for (auto _ : state) {
        const std::optional<QImage> picture = RenderScope::renderDesignAtScale(design, RenderScope{}, 1);
        // A failed render is passed on as an empty png, so the check below covers both rendering
        // and encoding.
        const std::optional<std::string> png = picture ? encodePNG(*picture) : std::nullopt;
        if (!png) state.SkipWithError("PNG export failed");
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows of the page's merged picture, one channel after another.
const std::vector<PSDBytes>& pageRows() {
    // Rendered on the first call and kept. Both row benchmarks call this before their timed loop,
    // so the render is not measured. A failed render leaves the list empty.
    static const std::vector<PSDBytes> rows = [] {
        const std::optional<QImage> picture = RenderScope::renderDesignAtScale(a4Page(), RenderScope{}, 1);
        std::vector<PSDBytes> out;
        if (!picture) return out;
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < picture->height(); ++y) {
                PSDBytes row(static_cast<std::size_t>(picture->width()));
                const uchar* line = picture->constScanLine(y);
                // A pixel takes four bytes and the fourth is skipped: for x = 10 and c = 1 the
                // byte read is 41. A 595 × 842 picture gives 3 × 842 = 2526 rows of 595 bytes.
                for (int x = 0; x < picture->width(); ++x) row[static_cast<std::size_t>(x)] = line[4 * x + c];
                out.push_back(std::move(row));
            }
        }
        return out;
    }();
    return rows;
}

std::size_t rowBytes() {
    std::size_t n = 0;
    for (const PSDBytes& row : pageRows()) n += row.size();
    return n;
}

void BM_PackBitsRows(benchmark::State& state) {
    const auto& rows = pageRows();
    PSDBytes out;
    for (auto _ : state) {
        // Rows are appended, so without this the output would grow with every pass.
        out.clear();
        for (const PSDBytes& row : rows) PSDWriter::appendPackBits(out, row);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts the bytes before packing, as the zlib benchmark does, so the two rates
    // compare directly whatever each one's output size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rowBytes()));
}
BENCHMARK(BM_PackBitsRows)->Unit(benchmark::kMillisecond);

// The peer: zlib at level 1 on the same rows, one stream per row as PackBits has.
void BM_ZlibLevel1Rows(benchmark::State& state) {
    const auto& rows = pageRows();
    // Room for the worst case of a 4096-byte row, shared by all rows. The page's rows are far
    // shorter; a page wider than 4096 pixels would need a larger bound here.
    std::vector<Bytef> out(compressBound(4096));
    for (auto _ : state) {
        for (const PSDBytes& row : rows) {
            // compress2 reads length as the room available and overwrites it with the compressed
            // size. It must be set again for each row, or the next row would be offered only the
            // previous row's compressed size.
            uLongf length = static_cast<uLongf>(out.size());
            compress2(out.data(), &length, row.data(), static_cast<uLong>(row.size()), 1);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rowBytes()));
}
BENCHMARK(BM_ZlibLevel1Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Rendering text needs Qt's font system, so the application must exist before any benchmark
    // runs.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
