// Reading a 4000 × 3000 Photoshop file of 20 PackBits layers (the size of a phone photo
// retouched in layers), beside the peer: ImageMagick's command line reading the same file
// (`convert-im6.q16 f.psd null:`). Reported: file bytes per second and the peak memory.
// One layer's picture encoded as the import stores it, beside Qt's PNG writer.
// Then importing it into the media library as layers (parse, 20 PNG pictures stored), beside
// GIMP's batch mode loading it, with the longest stretch the main thread is kept busy.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>

#include <chrono>

#include "appmodel/PSDImporter.h"
#include "platform/imaging/BandedPNG.h"
#include "psd/PSDReader.h"
#include "render/ImageEncoders.h"
#include "support/BenchApp.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000, kLayers = 20;

struct Out {
    PSDBytes bytes;
    void u8(std::uint64_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint64_t v) { u8(v >> 8), u8(v); }
    void u32(std::uint64_t v) { u16(v >> 16), u16(v); }
    void text(std::string_view t) { bytes.insert(bytes.end(), t.begin(), t.end()); }
};

void packRow(const std::uint8_t* row, int width, PSDBytes& out) {
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && row[x + run] == row[x]) ++run;
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        const int start = x;
        while (x < width && x - start < 128 && !(x + 2 < width && row[x] == row[x + 1] && row[x] == row[x + 2])) ++x;
        out.push_back(static_cast<std::uint8_t>(x - start - 1));
        out.insert(out.end(), row + start, row + x);
    }
}

// Each layer: flat areas, a gradient and a band of grain, so PackBits has runs and literals.
PSDBytes makeFile() {
    std::mt19937 random(20);
    std::vector<PSDBytes> channelData;  // per layer, per channel: compression + counts + rows
    std::vector<std::uint8_t> plane(std::size_t(kWidth) * kHeight);
    for (int layer = 0; layer < kLayers; ++layer) {
        for (int channel = 0; channel < 4; ++channel) {
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* row = plane.data() + std::size_t(y) * kWidth;
                for (int x = 0; x < kWidth; ++x) {
                    std::uint8_t v;
                    if (x < kWidth / 3) {
                        v = static_cast<std::uint8_t>(layer * 12 + channel * 40);
                    } else if (x < 2 * kWidth / 3) {
                        v = static_cast<std::uint8_t>((x + y + layer * 7) / 16);
                    } else {
                        v = static_cast<std::uint8_t>(random());
                    }
                    row[x] = channel == 3 && x < kWidth / 3 ? 255 : v;
                }
            }
            PSDBytes counts, rows;
            for (int y = 0; y < kHeight; ++y) {
                const std::size_t before = rows.size();
                packRow(plane.data() + std::size_t(y) * kWidth, kWidth, rows);
                const std::size_t n = rows.size() - before;
                counts.push_back(static_cast<std::uint8_t>(n >> 8));
                counts.push_back(static_cast<std::uint8_t>(n));
            }
            PSDBytes data{0, 1};
            data.insert(data.end(), counts.begin(), counts.end());
            data.insert(data.end(), rows.begin(), rows.end());
            channelData.push_back(std::move(data));
        }
    }
    Out info;
    info.u16(kLayers);
    const int ids[4] = {0, 1, 2, 0xFFFF};
    for (int layer = 0; layer < kLayers; ++layer) {
        info.u32(0), info.u32(0), info.u32(kHeight), info.u32(kWidth), info.u16(4);
        for (int c = 0; c < 4; ++c) info.u16(ids[c]), info.u32(channelData[layer * 4 + c].size());
        info.text("8BIMnorm");
        info.u8(255), info.u8(0), info.u8(0), info.u8(0);
        const std::string name = "Layer " + std::to_string(layer);
        info.u32(4 + 4 + 1 + name.size() + (3 - name.size() % 4));
        info.u32(0), info.u32(0), info.u8(name.size()), info.text(name);
        for (std::size_t pad = 3 - name.size() % 4; pad > 0; --pad) info.u8(0);
    }
    for (const PSDBytes& data : channelData) info.bytes.insert(info.bytes.end(), data.begin(), data.end());
    if (info.bytes.size() % 2) info.u8(0);

    Out file;
    file.text("8BPS"), file.u16(1), file.u32(0), file.u16(0), file.u16(4);
    file.u32(kHeight), file.u32(kWidth), file.u16(8), file.u16(3), file.u32(0), file.u32(0);
    file.u32(info.bytes.size() + 8), file.u32(info.bytes.size());
    file.bytes.insert(file.bytes.end(), info.bytes.begin(), info.bytes.end());
    file.u32(0);
    // The merged image: raw, all white, as a peer that reads it expects.
    file.u16(0);
    file.bytes.resize(file.bytes.size() + std::size_t(kWidth) * kHeight * 4, 255);
    return file.bytes;
}

const fs::path& psdFile() {
    static const fs::path path = [] {
        const fs::path out = fs::temp_directory_path() / "pelmora-bench-20-layers.psd";
        if (!fs::exists(out)) {
            const PSDBytes bytes = makeFile();
            std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
        }
        return out;
    }();
    return path;
}

double peakMegabytes(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ParseLayers(benchmark::State& state) {
    std::ifstream in(psdFile(), std::ios::binary);
    const PSDBytes bytes(std::istreambuf_iterator<char>(in), {});
    for (auto _ : state) {
        PSDDocument document = PSDReader::parse(bytes);
        benchmark::DoNotOptimize(document.layers.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_SELF);
    state.counters["file_MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_ParseLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

// One decoded layer of the file as the import stores it (PNG), beside Qt's PNG writer.
const QImage& firstLayer() {
    static const QImage picture = [] {
        std::ifstream in(psdFile(), std::ios::binary);
        const PSDBytes bytes(std::istreambuf_iterator<char>(in), {});
        return *PSDReader::parse(bytes).layers.front().image;
    }();
    return picture;
}

void BM_LayerPNG(benchmark::State& state, std::optional<std::string> (*encode)(const QImage&)) {
    const QImage& picture = firstLayer();
    std::size_t size = 0;
    for (auto _ : state) size = encode(picture)->size();
    state.counters["file_MB"] = size / 1e6;
}
BENCHMARK_CAPTURE(BM_LayerPNG, banded, &encodeBandedPNG)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerPNG, qt_writer, &encodePNG)->Unit(benchmark::kMillisecond)->UseRealTime();

// Debian's ImageMagick policy allows 256 MiB of memory and 1 GiB of disk, too little for 21
// pictures of 12 megapixels at 16 bits: the peer runs with room enough.
std::string imagemagickPolicy() {
    const fs::path folder = fs::temp_directory_path() / "pelmora-bench-im-policy";
    fs::create_directories(folder);
    std::ofstream(folder / "policy.xml") << "<policymap>\n"
                                            "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                                            "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                                            "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                                            "</policymap>\n";
    return folder.string();
}

void BM_ImageMagickReads(benchmark::State& state) {
    const std::string command = "MAGICK_CONFIGURE_PATH='" + imagemagickPolicy() + "' convert-im6.q16 '" +
                                psdFile().string() + "' null: 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert-im6.q16 failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(psdFile())));
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_CHILDREN);
}
BENCHMARK(BM_ImageMagickReads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The whole import: parsing off the main thread, pictures encoded on workers and stored. The
// main thread runs each step the task hands back to it; the longest of those is the stall a
// person would feel.
void BM_ImportLayers(benchmark::State& state) {
    static bench::BenchApp app;
    double longest = 0;
    for (auto _ : state) {
        bool done = false;
        startTask(PSDImporter::importLayers(psdFile(), app.app().getLibrary(), std::nullopt),
                  std::function<void(TaskResult<PSDImport>)>([&](TaskResult<PSDImport> r) {
                      done = true;
                      benchmark::DoNotOptimize(r.get().layers.size());
                  }));
        while (!done) {
            QThreadPool::globalInstance()->waitForDone(1);
            const auto start = std::chrono::steady_clock::now();
            QCoreApplication::sendPostedEvents();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["longest_main_thread_ms"] = longest;
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_SELF);
}
BENCHMARK(BM_ImportLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Peer: GIMP's batch mode loading the same file (its start-up included, as a person opening
// the file in it pays that too).
void BM_GimpLoads(benchmark::State& state) {
    const std::string file = psdFile().string();
    const std::string command = "gimp-console -i -d -f -b '(gimp-file-load RUN-NONINTERACTIVE \"" + file + "\" \"" +
                                file + "\")' -b '(gimp-quit 0)' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("gimp-console failed");
    }
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_CHILDREN);
}
BENCHMARK(BM_GimpLoads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

// The importer's fonts and main-thread steps need a GUI application.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
