// What an export leaves behind: six exports of one 20 s 1280 x 720 montage (two camera-like
// clips with their sound, a fade between them, a picture, a title, captions and music) written
// one after another in one process, each on a worker thread of its own as the export tool
// runs them; each of three repetitions in a fresh process, the counters their medians. Counters: the resident size (VmRSS) before the first export and after each one,
// in MiB (rss_0 ... rss_6), the last over the first (after_6_over_after_1) and over the size
// before (after_6_over_before), the heap's bytes in use and free but kept after the last export
// (heap_used, heap_free: what the allocator holds apart from what the process holds), the
// first export's growth (after_1_over_before) and the seconds of one export.
// The source media are made by the ffmpeg tool in a temporary folder.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>

#include "model/Asset.h"
#include "platform/core/Allocator.h"
#include "model/Project.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "support/WorkFolder.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

constexpr int kExports = 6;
constexpr double kLength = 20;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_export_memory";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// The resident size in MiB, as the kernel counts it.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

Clip clipOf(LayerContent content, Rect frame, double start, double duration) {
    Clip clip;
    clip.layer.content = std::move(content);
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

Track trackOf(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.kind = kind;
    t.clips = std::move(clips);
    t.isMain = isMain;
    return t;
}

// The media in the library of a data folder under `folder`, and the montage over them.
Project makeMontage(const std::filesystem::path& folder) {
    ::setenv("PELMORA_HOME", (folder / "home").c_str(), 1);
    const std::filesystem::path media = fixedDataFolder() / "Media";
    std::filesystem::create_directories(media);
    const auto make = [&](const std::string& name, const std::string& inputs) {
        run("ffmpeg -nostdin -v error -y " + inputs + " '" + (media / name).string() + "'");
    };
    make("wide.mp4",
         "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=12 -f lavfi -i "
         "sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 -preset veryfast "
         "-crf 22 -pix_fmt yuv420p -c:a aac");
    make("tall.mp4",
         "-f lavfi -i testsrc2=size=720x1280:rate=30:duration=12 -f lavfi -i "
         "sine=frequency=550:sample_rate=48000:duration=12 -c:v libx264 -preset veryfast "
         "-crf 22 -pix_fmt yuv420p -c:a aac");
    make("still.png", "-f lavfi -i testsrc=size=1600x1200 -frames:v 1");
    make("music.m4a", "-f lavfi -i sine=frequency=330:sample_rate=48000:duration=20 -c:a aac");

    Asset wide = Asset::make(AssetKind::video, "wide", "wide.mp4");
    wide.pixelWidth = 1920;
    wide.pixelHeight = 1080;
    wide.duration = 12;
    wide.hasAudio = true;
    Asset tall = Asset::make(AssetKind::video, "tall", "tall.mp4");
    tall.pixelWidth = 720;
    tall.pixelHeight = 1280;
    tall.duration = 12;
    tall.hasAudio = true;
    Asset still = Asset::make(AssetKind::image, "still", "still.png");
    still.pixelWidth = 1600;
    still.pixelHeight = 1200;
    Asset music = Asset::make(AssetKind::audio, "music", "music.m4a");
    music.duration = 20;
    music.hasAudio = true;
    AssetFiles::shared().replace({wide, tall, still, music});

    CanvasFormat format;
    format.id = "youtube";
    format.name = "YouTube";
    format.size = {1280, 720};
    Project project = Project::create(format);
    project.timeline.fps = 30;

    Clip first = clipOf(LayerContent::video(MediaContent{wide.id}), {{0, 0}, {1280, 720}}, 0, 8);
    Clip second =
        clipOf(LayerContent::video(MediaContent{tall.id}), {{0, 0}, {1280, 720}}, 8, 8);
    second.transition = Transition{TransitionKind::fade, 1};
    Clip picture =
        clipOf(LayerContent::image(ImageContent{still.id}), {{0, 0}, {1280, 720}}, 16, 4);
    TextStyle style;
    style.size = 64;
    style.fill = Fill::color({1, 1, 1, 1});
    Clip title = clipOf(LayerContent::text(TextContent{"Three things", style}),
                        {{100, 80}, {1080, 100}}, 0, kLength);
    CaptionContent caption;
    caption.style = style;
    for (int w = 0; w < 40; ++w) {
        caption.words.push_back(
            {"word" + std::to_string(w), w * 0.5, w * 0.5 + 0.45, std::nullopt});
    }
    Clip captions = clipOf(LayerContent::caption(caption), {{80, 520}, {1120, 140}}, 0, kLength);
    Clip song = clipOf(LayerContent::audio(MediaContent{music.id}), {}, 0, kLength);
    song.fadeOut = 2;
    project.timeline.tracks = {trackOf(TrackKind::video, {first, second, picture}, true),
                               trackOf(TrackKind::text, {title}),
                               trackOf(TrackKind::text, {captions}),
                               trackOf(TrackKind::audio, {song})};
    return project;
}

// The six exports in this process (a fresh child of the benchmark); one line on standard
// output: the resident sizes before and after each, the heap's used and free MiB, the seconds
// of one export.
int runChild() {
    ensureApplication();
    bench::WorkFolder folder("pelmora-bench-export-memory");
    const Project project = makeMontage(folder.path);
    ExportSettings settings;
    settings.resolution = ExportSettings::Resolution::p720;
    const std::filesystem::path out = folder.path / "out.mp4";
    std::vector<double> rss{residentMiB()};
    double seconds = 0, used = 0, kept = 0;
    {
        const struct mallinfo2 heap = ::mallinfo2();
        std::fprintf(stderr, "before: %.0f MiB resident, heap %.0f MiB used, %.0f MiB free\n",
                     rss.back(), double(heap.uordblks + heap.hblkhd) / 1048576.0,
                     double(heap.fordblks) / 1048576.0);
    }
    for (int i = 0; i < kExports; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Each export on a thread of its own, as the export tool's worker runs it.
        std::thread worker([&] { MontagePlayer::exportMovie(project, settings, out, {}); });
        worker.join();
        seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rss.push_back(residentMiB());
        const struct mallinfo2 heap = ::mallinfo2();
        used = double(heap.uordblks + heap.hblkhd) / 1048576.0;
        kept = double(heap.fordblks) / 1048576.0;
        std::fprintf(stderr, "export %d: %.0f MiB resident, heap %.0f MiB used, %.0f MiB free\n",
                     i + 1, rss.back(), used, kept);
    }
    for (const double r : rss) std::printf("%.2f ", r);
    std::printf("%.2f %.2f %.3f\n", used, kept, seconds / kExports);
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each repetition is a fresh process: what one process keeps after its exports, not what the
// earlier repetitions left. Counters are medians over the repetitions.
void BM_SixExports(benchmark::State& state) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    constexpr std::size_t kValues = kExports + 1 + 3;
    std::vector<std::vector<double>> values(kValues);
    for (auto _ : state) {
        FILE* child = ::popen(("'" + self + "' --child").c_str(), "r");
        if (!child) return state.SkipWithError("the child did not start");
        std::vector<double> line(kValues, 0);
        std::size_t read = 0;
        while (read < kValues && std::fscanf(child, "%lf", &line[read]) == 1) ++read;
        if (::pclose(child) != 0 || read != kValues) return state.SkipWithError("the child failed");
        for (std::size_t k = 0; k < kValues; ++k) values[k].push_back(line[k]);
    }
    std::vector<double> rss;
    for (int k = 0; k <= kExports; ++k) {
        rss.push_back(median(values[std::size_t(k)]));
        state.counters["rss_" + std::to_string(k)] = rss.back();
    }
    state.counters["heap_used"] = median(values[kExports + 1]);
    state.counters["heap_free"] = median(values[kExports + 2]);
    state.counters["export_s"] = median(values[kExports + 3]);
    state.counters["after_1_over_before"] = rss[1] / rss[0];
    state.counters["after_6_over_after_1"] = rss[kExports] / rss[1];
    state.counters["after_6_over_before"] = rss[kExports] / rss[0];
    state.counters["processes"] = double(values[0].size());
}
BENCHMARK(BM_SixExports)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--child") == 0) {
        // As the application starts: its heap limit holds only when set before other threads.
        pelmora::limitHeapCount();
        return pelmora::runChild();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
