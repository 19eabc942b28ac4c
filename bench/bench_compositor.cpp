// Montage frames through the compositor, at 540 x 960 (preview) and 1080 x 1920 (export), each
// composed and rendered into a pooled BGRA buffer on the compositor's thread:
//   (a) one main-track picture;
//   (b) a main-track video frame, three text overlays and a caption clip;
//   (c) (b) with a motion-blurred sliding title and a title whose letters come in;
//   (d) (b) with a title behind the subject (the matte maker answers a ready disc).
// Reported per frame: the median and 95th percentile in milliseconds, and the allocations made
// per frame once warm, all of them and those of 64 KiB or more (pixel-buffer sized).
// Frame times step through a second of the film at 30 fps, so animated parts change.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QGuiApplication>
#include <QPainter>

#include <opencv2/core.hpp>

#include "model/Asset.h"
#include "platform/core/DataFolder.h"
#include "render/RenderSeams.h"
#include "storage/AssetFiles.h"
#include "video/PLCompositor.h"

// Every allocation of the process passes here (the sanitizer build keeps its own).
#if !defined(__SANITIZE_ADDRESS__)
namespace {
// The allocation functions are replaced to keep two counts, all requests and large ones.
// makeScene() prepares a render plan and the source frames outside the timed loop; the benchmark
// then sends one request at a time to a single compositor and waits for it, so each sample is the
// full time of one frame. Thirty warm-up frames come first and the counters are read after them.
// The scene with a subject depends on a process-wide seam, which is installed before the scene is
// made and put back at the end.
std::atomic<long> allocations{0};
std::atomic<long> largeAllocations{0};
constexpr std::size_t kLarge = 64 * 1024;
// Runs inside every replaced allocation function, so it must not allocate anything itself. A large
// request raises both counts; exactly 64 KiB already counts as large.
inline void counted(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (n >= kLarge) largeAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* malloc(std::size_t n) {
    counted(n);
    return __libc_malloc(n);
}
void* calloc(std::size_t a, std::size_t b) {
    // The product only sorts the request into the counts; glibc gets both factors and makes its
    // own overflow check.
    counted(a * b);
    return __libc_calloc(a, b);
}
void* realloc(void* p, std::size_t n) {
    // The full new size decides, not the growth: going from 60 to 70 KiB counts as one large
    // allocation.
    counted(n);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    counted(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    counted(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    counted(n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#define PELMORA_COUNTS_ALLOCATIONS 1
#endif

namespace pelmora {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_compositor";
    static char* argv[] = {name, nullptr};
    // Must come before the application is constructed, which is when Qt chooses its platform
    // plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// A picture with detail everywhere, as camera footage has.
QImage footage(int w, int h, int seed) {
    cv::Mat m(h, w, CV_8UC4);
    // A fixed seed gives the same noise in each run. Adding 1 keeps seed 0 away from state 0, from
    // which OpenCV's generator would produce nothing but zeros.
    cv::theRNG().state = std::uint64_t(seed + 1);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
    // The image format is premultiplied, where no colour may exceed alpha. Random alpha would
    // break that, so each pixel is made opaque.
    m.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Copied row by row because the two images may pad their rows differently.
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), m.ptr(y), std::size_t(w) * 4);
    return image;
}

// Runs its setup once. The environment variable is set before the data folder is asked for, and
// the asset is registered under the same file name the picture was saved with, so that the
// compositor can find it.
Uuid pictureAsset() {
    static const Uuid id = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "pelmora-bench-compositor";
        ::setenv("PELMORA_HOME", folder.c_str(), 1);
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        footage(1080, 1920, 7)
            .save(QString::fromStdString((media / "picture.png").string()), "PNG");
        Asset asset = Asset::make(AssetKind::image, "picture.png", "picture.png");
        AssetFiles::shared().replace({asset});
        return asset.id;
    }();
    return id;
}

// The default of 60 s reaches well past the frame times used below, so the clips stay visible
// throughout.
Clip clipOf(LayerContent content, Rect frame, double duration = 60) {
    Clip clip;
    clip.layer.content = std::move(content);
    clip.layer.frame = frame;
    clip.duration = duration;
    return clip;
}

Clip title(const std::string& text, double y, double size = 72) {
    TextStyle style;
    style.size = size;
    style.fill = Fill::color({1, 1, 1, 1});
    // A left edge of 90 and a width of 900 leave equal margins on the 1080 canvas. The height
    // follows the type size: 72 gives a box 115.2 high.
    return clipOf(LayerContent::text(TextContent{text, style}), {{90, y}, {900, size * 1.6}});
}

Track trackOf(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.kind = kind;
    t.clips = clips;
    t.isMain = isMain;
    return t;
}

// `frames` holds the source pictures by track ID. It stays empty for the still picture, which is
// read from its asset instead.
struct Scene {
    std::shared_ptr<const RenderPlan> plan;
    std::unordered_map<std::int32_t, QImage> frames;
};

// Kind 0 returns early with a single image clip. Kinds 1 to 3 share the video, titles and
// captions, and kinds 2 and 3 each add one more text track on top.
Scene makeScene(int kind, double scale) {
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    Project project = Project::create(format);
    project.timeline.tracks = {};
    project.timeline.fps = 30;
    const Rect full{{0, 0}, {1080, 1920}};
    Scene scene;
    if (kind == 0) {
        project.timeline.tracks = {trackOf(
            TrackKind::video,
            {clipOf(LayerContent::image(ImageContent{pictureAsset(), {{0, 0}, {1, 1}}, {}, {}}),
                    full)},
            true)};
        scene.plan = RenderPlan::make(project, scale);
        return scene;
    }
    Clip video = clipOf(LayerContent::video(MediaContent{Uuid::random()}), full);
    std::vector<Clip> texts = {title("Three things", 200), title("nobody tells you", 340, 56),
                               title("@pelmora", 1700, 40)};
    CaptionContent caption;
    caption.style.size = 64;
    const char* words[] = {"this", "is", "how", "the", "captions", "follow", "the", "voice"};
    // Each word lasts 0.14 s and starts 0.15 s after the one before: word 3 runs from 0.45 to 0.59
    // s, the last from 1.05 to 1.19 s. The spoken word therefore changes during the measured
    // frames, which start at 0.5 s.
    for (int i = 0; i < 8; ++i)
        caption.words.push_back({words[i], 0.15 * i, 0.15 * i + 0.14, std::nullopt});
    caption.wordsPerLine = 4;
    Clip captions = clipOf(LayerContent::caption(caption), {{90, 1300}, {900, 220}});
    std::vector<Track> tracks = {trackOf(TrackKind::video, {video}, true),
                                 trackOf(TrackKind::text, texts),
                                 trackOf(TrackKind::caption, {captions})};
    if (kind == 2) {
        Clip slide = title("Swipe in", 900, 96);
        // Linear travel from x = -400 to 1480 in 2 s is 940 units a second, about 31 per frame, so
        // the title is in motion at each measured time.
        slide.keyframes = std::vector<ClipKeyframe>{
            ClipKeyframe{Uuid::random(), 0, {-400, 950}, 1, 0, 1, Curve::linear()},
            ClipKeyframe{Uuid::random(), 2, {1480, 950}, 1, 0, 1, Curve::linear()}};
        Clip letters = title("Letter by letter", 1100, 80);
        letters.motionIn = MotionPreset::letters;
        // Three seconds outlast the last frame time of about 1.47 s, so the letters are still
        // coming in whenever a frame is measured.
        letters.motionInDuration = 3;
        tracks.push_back(trackOf(TrackKind::text, {slide, letters}));
    }
    if (kind == 3) {
        Clip behind = title("BEHIND", 700, 220);
        behind.behindSubject = true;
        tracks.push_back(trackOf(TrackKind::text, {behind}));
    }
    project.timeline.tracks = tracks;
    scene.plan = RenderPlan::make(project, scale, {{video.id, 1}});
    const Size size = scene.plan->renderSize;
    // The picture is made at the render size and keyed as track 1, the ID given to the video clip
    // in the plan.
    scene.frames = {{1, footage(int(size.width), int(size.height), 3)}};
    return scene;
}

// A ready subject: a disc in the middle of the frame.
void installDiscMatte() {
    // Starts from a copy of the current seams, so only the matte maker is replaced.
    RenderSeams seams = *RenderSeams::current();
    seams.subjectMatte = [](const Image&, const ImageRect& rect) {
        // The radius is 0.3 of the shorter side: 162 px at 540 x 960 and 324 px at 1080 x 1920.
        // The edge fades from white to black over 2 px.
        const double r = std::min(rect.width, rect.height) * 0.3;
        return std::optional<Image>(Image::radialGradient({rect.width / 2, rect.height / 2}, r,
                                                          r + 2, {1, 1, 1, 1}, {0, 0, 0, 1})
                                        .cropped(rect));
    };
    RenderSeams::install(seams);
}

void BM_ComposeFrame(benchmark::State& state) {
    ensureApplication();
    cv::setNumThreads(2);
    const int kind = int(state.range(0));
    // The second argument is the output width; 540 selects half scale and other values full scale.
    const double scale = state.range(1) == 540 ? 0.5 : 1.0;
    if (kind == 3) installDiscMatte();
    const Scene scene = makeScene(kind, scale);
    const Size size = scene.plan->renderSize;
    const auto context =
        std::make_shared<CompositionRenderContext>(int(size.width), int(size.height));
    const auto instruction = std::make_shared<PLInstruction>(
        CompositionTimeRange{0, 60}, std::vector<std::int32_t>{1}, scene.plan);
    PLCompositor compositor;
    bool failed = false;
    int frame = 0;
    auto composeOne = [&] {
        // Steps through thirty times from 0.5 s to about 1.47 s and then starts over; frame 30 is
        // at 0.5 s again.
        const double t = 0.5 + (frame++ % 30) / 30.0;
        // The callback sets `failed` by reference from the compositor's side. Waiting until it is
        // idle guarantees that the flag is written before it is read and that no request outlives
        // these locals; without the wait only the submission would be timed.
        compositor.startVideoCompositionRequest(std::make_shared<CompositionRequest>(
            t, instruction, scene.frames, context, [&failed](CompositionResult result) {
                if (!std::holds_alternative<QImage>(result)) failed = true;
            }));
        compositor.waitUntilIdle();
    };
    // Thirty rounds visit each frame time once, so the measured loop begins at 0.5 s with nothing
    // seen for the first time.
    for (int i = 0; i < 30; ++i) composeOne();  // warm-up: caches and pools

    std::vector<double> ms;
#ifdef PELMORA_COUNTS_ALLOCATIONS
    const long before = allocations.load(), largeBefore = largeAllocations.load();
#endif
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        composeOne();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
#ifdef PELMORA_COUNTS_ALLOCATIONS
    state.counters["allocs_per_frame"] =
        double(allocations.load() - before) / double(state.iterations());
    state.counters["large_allocs_per_frame"] =
        double(largeAllocations.load() - largeBefore) / double(state.iterations());
#endif
    if (failed) state.SkipWithError("a frame failed");
    // Percentiles are read by index from the sorted times: of 200 samples, entry 100 is the median
    // and entry 190 the 95th percentile. With a single sample both are entry 0.
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    }
    // The seams are global to the process, so the defaults are restored for whatever runs next.
    if (kind == 3) RenderSeams::install(RenderSeams::makeDefault());
}
// Four scenes at two widths make eight runs, each measured for at least 3 s so that the 95th
// percentile rests on many frames.
BENCHMARK(BM_ComposeFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {540, 1080}})
    ->ArgNames({"scene", "width"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

}  // namespace
}  // namespace pelmora
