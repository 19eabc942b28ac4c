// Playing a composition without a window:
//   (a) decode + compose of a 10 s 1080 x 1920 30 fps H.264 film at 540 x 960 (the preview),
//       frames read in order through the frame source (sources decoded ahead on its worker),
//       beside `ffmpeg -i film -f null -` decoding the same file (both as frames per second),
//       with the allocations of a warm frame;
//   (b) decode alone through the composition's video reader;
//   (c) the sound mix of 60 s of three tracks (one sped up with its pitch kept, volume ramps
//       on all), as a multiple of real time.
// Run pinned to two cores: taskset -c 0,1 bench_composition_playback.
// The films are made with the ffmpeg tool beside the program on first use.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "video/CompositionPlayback.h"
#include "video/RenderPlan.h"

// Every allocation of the process passes here (the sanitizer build keeps its own), to count
// what one frame or sound buffer costs once warm: ours and FFmpeg's demuxer and decoder.
#if !defined(__SANITIZE_ADDRESS__)
#include <atomic>
#include <cerrno>
namespace {
// The C allocation functions are defined here, so calls from the program and its libraries raise
// one counter before going on to glibc. The benchmarks read that counter around the second half of
// a run and report the difference per frame or per buffer, leaving out the cost of opening and
// warming up. Their media come from made(), which keeps ffmpeg's output between runs. The two
// decoding benchmarks share filmComposition(), while the mix builds its own three-track
// composition. A medium that cannot be made arrives as an empty path and skips the benchmark.
std::atomic<long> allocations{0};
}  // namespace
extern "C" {
// glibc's own entry points. The replacements below must forward to these, as calling malloc from
// within malloc would recurse without end. free is not replaced, since the blocks still come from
// glibc's heap.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* malloc(std::size_t n) {
    // Relaxed order is enough because only the total matters and no other data is published
    // through it. The counter has a constant initialiser, so it is ready even for allocations made
    // before main.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t a, std::size_t b) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
void* realloc(void* p, std::size_t n) {
    // One call counts once, whether the block grows in place or is moved.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, n);
    // posix_memalign reports failure through its return value, and `*out` is left untouched then.
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
// Tells the benchmarks that the counter exists. Without it their allocation figures stay at 0,
// which then means not measured.
#define PELMORA_COUNTS_ALLOCATIONS 1
#endif

namespace pelmora {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300;  // 10 s at 30 fps
constexpr MediaTicks kSecond = kMediaTicksPerSecond;

// QGuiApplication keeps referring to argc and argv for as long as it lives, hence the statics. The
// platform variable must be set before the application is constructed; a value already in the
// environment wins, otherwise no display is needed.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_composition_playback";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

const fs::path& folder() {
    static const fs::path path = [] {
        // Resolved from the running executable, so the media are found again whatever the working
        // directory is.
        const fs::path p = fs::read_symlink("/proc/self/exe").parent_path() / "playback-media";
        fs::create_directories(p);
        return p;
    }();
    return path;
}

// Returns the finished file, or an empty path if ffmpeg fails. ffmpeg writes to a temporary name
// and the file is renamed only after success, so an interrupted run leaves no half-written film
// under the final name. An existing file is reused without looking at the arguments: after
// changing them, delete the old file or choose a new name.
fs::path made(const std::string& name, const std::string& arguments) {
    const fs::path out = folder() / name;
    if (!fs::exists(out)) {
        const std::string command =
            "ffmpeg -nostdin -v error -y " + arguments + " '" + out.string() + ".tmp.mp4'";
        if (std::system(command.c_str()) != 0) return {};
        fs::rename(out.string() + ".tmp.mp4", out);
    }
    return out;
}

const fs::path& film() {
    // The result is kept for the whole process, an empty path included, so a failed encoding is
    // not tried again by the next benchmark. The noise filter gives the decoder changing detail in
    // each frame, and `-g 60` allows at most 2 s between key frames at 30 fps.
    static const fs::path path =
        made("film-1080x1920.mp4",
             "-f lavfi -i testsrc2=size=1080x1920:rate=30 -vf noise=alls=3:allf=t -t 10 "
             "-c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -g 60 -f mp4");
    return path;
}

fs::path tone(const std::string& name, int hz) {
    return made(name, "-f lavfi -i sine=frequency=" + std::to_string(hz) +
                          ":sample_rate=48000:duration=60 -ac 2 -c:a aac -b:a 160k -f mp4");
}

std::shared_ptr<const Composition> filmComposition() {
    auto composition = std::make_shared<Composition>();
    // The benchmarks address this single track as ID 1, both in the render plan's clip map and
    // when asking the reader for frames.
    composition->addTrack(CompositionMediaKind::video).insertSource(film(), {0, 10 * kSecond}, 0);
    return composition;
}

void BM_DecodeAndCompose(benchmark::State& state) {
    ensureApplication();
    if (film().empty()) {
        state.SkipWithError("the film could not be made");
        return;
    }
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    Project project = Project::create(format);
    project.timeline.fps = 30;
    Clip clip;
    // The media ID is random and belongs to no stored asset; the clip gets its picture through the
    // map below, which ties it to track 1.
    clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    clip.duration = 10;
    Track track;
    track.kind = TrackKind::video;
    track.isMain = true;
    track.clips = {clip};
    project.timeline.tracks = {track};
    // Scale 0.5 turns the 1080 x 1920 canvas into a render size of 540 x 960, which the video
    // composition then takes over.
    const auto plan = RenderPlan::make(project, 0.5, {{clip.id, 1}});
    auto video = std::make_shared<VideoComposition>();
    video->width = int(plan->renderSize.width);
    video->height = int(plan->renderSize.height);
    video->frameRate = 30;
    video->instructions = {std::make_shared<PLInstruction>(CompositionTimeRange{0, 10},
                                                           std::vector<std::int32_t>{1}, plan)};
    const auto composition = filmComposition();
    int failures = 0;
    double perFrame = 0;
    for (auto _ : state) {
        // A new source for each iteration, so opening the file and starting the decoder are part
        // of the measured time.
        CompositionFrameSource source(composition, video);
#ifdef PELMORA_COUNTS_ALLOCATIONS
        long before = 0;
#endif
        for (int k = 0; k < kFrames; ++k) {
#ifdef PELMORA_COUNTS_ALLOCATIONS
            // The count starts at frame 150, when the caches are warm, and is divided by the
            // remaining 150 frames. It covers all threads, so decoding ahead on the worker is
            // included.
            if (k == kFrames / 2) before = allocations.load();
#endif
            const CompositionResult frame = source.frameAt(k / 30.0);
            // A frame that fails comes back as another alternative of the variant; failures are
            // only counted here and reported after the loop.
            if (!std::holds_alternative<QImage>(frame)) ++failures;
            benchmark::DoNotOptimize(frame);
        }
#ifdef PELMORA_COUNTS_ALLOCATIONS
        perFrame = double(allocations.load() - before) / (kFrames - kFrames / 2);
#endif
    }
    if (failures) state.SkipWithError("frames failed");
    state.counters["allocs_per_frame"] = perFrame;
    // A rate counter is divided by the elapsed time: two iterations give 600 frames over their
    // total seconds.
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndCompose)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DecodeOnly(benchmark::State& state) {
    if (film().empty()) {
        state.SkipWithError("the film could not be made");
        return;
    }
    const auto composition = filmComposition();
    double perFrame = 0;
    for (auto _ : state) {
        CompositionVideoReader reader(composition);
        // The first half warms up the reader and the second is counted. The times advance by a
        // literal 2000 ticks and not by a fraction of kSecond, so a change of kMediaTicksPerSecond
        // has to be carried over here.
        for (int k = 0; k < kFrames / 2; ++k)
            benchmark::DoNotOptimize(reader.framesAt(k * 2000, {1}));
#ifdef PELMORA_COUNTS_ALLOCATIONS
        const long before = allocations.load();
#endif
        for (int k = kFrames / 2; k < kFrames; ++k)
            benchmark::DoNotOptimize(reader.framesAt(k * 2000, {1}));
#ifdef PELMORA_COUNTS_ALLOCATIONS
        perFrame = double(allocations.load() - before) / (kFrames / 2);
#endif
    }
    state.counters["allocs_per_frame"] = perFrame;
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The peer: the ffmpeg tool decoding the same film and throwing the frames away.
void BM_FfmpegDecodePeer(benchmark::State& state) {
    if (film().empty()) {
        state.SkipWithError("the film could not be made");
        return;
    }
    const std::string command = "ffmpeg -nostdin -v error -i '" + film().string() + "' -f null -";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
        // The work happens in a child process, so wall time is taken around the whole call, the
        // start of the tool included.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDecodePeer)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_Mix60Seconds(benchmark::State& state) {
    const fs::path a = tone("tone-440.m4a", 440), b = tone("tone-660.m4a", 660),
                   c = tone("tone-330.m4a", 330);
    if (a.empty() || b.empty() || c.empty()) {
        state.SkipWithError("the sounds could not be made");
        return;
    }
    auto composition = std::make_shared<Composition>();
    composition->addTrack(CompositionMediaKind::audio).insertSource(a, {0, 60 * kSecond}, 0);
    composition->addTrack(CompositionMediaKind::audio).insertSource(b, {0, 60 * kSecond}, 0);
    // Played 1.25 times as fast for 48 s, then 12 s of silence.
    CompositionTrack& fast = composition->addTrack(CompositionMediaKind::audio);
    fast.insertSource(c, {0, 60 * kSecond}, 0);
    fast.scale({0, 60 * kSecond}, 48 * kSecond);
    auto mix = std::make_shared<CompositionAudioMix>();
    // The IDs 1 to 3 follow the order of the addTrack calls above.
    for (std::int32_t id = 1; id <= 3; ++id) {
        AudioMixInputParameters parameters;
        parameters.trackID = id;
        parameters.keepsPitch = true;
        // Arguments are start level, end level, start time and length: up during the first second,
        // down to 0.3 between 20 and 22 s, out between 58 and 60 s. Each ramp starts at the level
        // where the one before ended, so the volume does not jump.
        parameters.volume.setVolumeRamp(0, 1, 0, kSecond);
        parameters.volume.setVolumeRamp(1, 0.3f, 20 * kSecond, 2 * kSecond);
        parameters.volume.setVolumeRamp(0.3f, 0, 58 * kSecond, 2 * kSecond);
        mix->inputParameters.push_back(std::move(parameters));
    }
    std::vector<float> buffer(1024 * 2);
    double perBuffer = 0;
    // Integer division: 2,880,000 / 1024 is 2812.5, so 2812 buffers are rendered and the last 512
    // sample frames are left out. Each buffer holds 1024 stereo frames, hence 2048 floats.
    constexpr int kBuffers = 60 * 48000 / 1024;
    for (auto _ : state) {
        CompositionSoundRenderer renderer(composition, mix);
        for (int i = 0; i < kBuffers / 2; ++i) renderer.render(buffer.data(), 1024);
#ifdef PELMORA_COUNTS_ALLOCATIONS
        const long before = allocations.load();
#endif
        for (int i = kBuffers / 2; i < kBuffers; ++i) renderer.render(buffer.data(), 1024);
#ifdef PELMORA_COUNTS_ALLOCATIONS
        perBuffer = double(allocations.load() - before) / (kBuffers - kBuffers / 2);
#endif
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["allocs_per_buffer"] = perBuffer;
    // 60 s of sound per iteration divided by the time spent; a value of 100 means one minute mixed
    // in 0.6 s.
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix60Seconds)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace pelmora
