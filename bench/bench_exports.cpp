// The montage's exports, in Release:
//   (a) a 10 s 1080 x 1920 30 fps timeline (a video clip with sound, three text overlays and a
//       caption clip) exported to H.264, beside the ffmpeg command line re-encoding the same
//       source movie to that size with libx264 at the same preset and threads, in the same
//       run; the counter "speed_vs_ffmpeg" is ffmpeg's time over ours (1 = as fast);
//   (b) a 240-frame GIF (20 s at 12 fps, 540 px on the longer side);
//   (c) a 60 s M4A of a sound clip.
// The source movie is made by the ffmpeg tool on first use.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>

#include "model/Asset.h"
#include "platform/core/DataFolder.h"
#include "platform/media/MovieWriter.h"
#include "storage/AssetFiles.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

const std::filesystem::path& benchFolder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "pelmora-bench-exports";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_exports";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

struct Sources {
    Uuid movie;
    Uuid sound;
    std::filesystem::path moviePath;
};

// A 10 s 1080 x 1920 camera-like movie with sound, and 60 s of music, in the library.
const Sources& sources() {
    static const Sources made = [] {
        ::setenv("PELMORA_HOME", (benchFolder() / "home").c_str(), 1);
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        Sources s;
        s.moviePath = media / "source.mp4";
        if (!std::filesystem::exists(s.moviePath)) {
            run("ffmpeg -nostdin -v error -y -f lavfi -i "
                "testsrc2=size=1080x1920:rate=30:duration=10"
                " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10"
                " -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac '" +
                s.moviePath.string() + "'");
        }
        const auto music = media / "music.m4a";
        if (!std::filesystem::exists(music)) {
            run("ffmpeg -nostdin -v error -y -f lavfi -i "
                "sine=frequency=330:sample_rate=48000:duration=60"
                " -c:a aac '" +
                music.string() + "'");
        }
        Asset movie = Asset::make(AssetKind::video, "source", "source.mp4");
        Asset sound = Asset::make(AssetKind::audio, "music", "music.m4a");
        AssetFiles::shared().replace({movie, sound});
        s.movie = movie.id;
        s.sound = sound.id;
        return s;
    }();
    return made;
}

Clip clipOf(LayerContent content, Rect frame, double duration) {
    Clip clip;
    clip.layer.content = std::move(content);
    clip.layer.frame = frame;
    clip.duration = duration;
    return clip;
}

Clip title(const std::string& text, double y, double size, double duration) {
    TextStyle style;
    style.size = size;
    style.fill = Fill::color({1, 1, 1, 1});
    return clipOf(LayerContent::text(TextContent{text, style}), {{90, y}, {900, size * 1.6}},
                  duration);
}

Track trackOf(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.kind = kind;
    t.clips = clips;
    t.isMain = isMain;
    return t;
}

Project story(double duration) {
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    Project project = Project::create(format);
    project.timeline.fps = 30;
    const Rect full{{0, 0}, {1080, 1920}};
    Clip video = clipOf(LayerContent::video(MediaContent{sources().movie}), full, duration);
    std::vector<Clip> texts = {title("Three things", 200, 72, duration),
                               title("nobody tells you", 340, 56, duration),
                               title("@pelmora", 1700, 40, duration)};
    CaptionContent caption;
    caption.style.size = 64;
    const char* words[] = {"this", "is", "how", "the", "captions", "follow", "the", "voice"};
    for (int i = 0; i < 8; ++i)
        caption.words.push_back({words[i], 0.15 * i, 0.15 * i + 0.14, std::nullopt});
    caption.wordsPerLine = 4;
    Clip captions = clipOf(LayerContent::caption(caption), {{90, 1300}, {900, 220}}, duration);
    project.timeline.tracks = {trackOf(TrackKind::video, {video}, true),
                               trackOf(TrackKind::text, texts),
                               trackOf(TrackKind::caption, {captions})};
    return project;
}

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MovieExportVsFfmpeg(benchmark::State& state) {
    ensureApplication();
    const Project project = story(10);
    const auto ours = benchFolder() / "ours.mp4";
    const auto theirs = benchFolder() / "theirs.mp4";
    const MovieWriterSettings defaults;
    // The same encoder, preset and threads as the export uses.
    const std::string peer = "ffmpeg -nostdin -v error -y -threads 0 -i '" +
                             sources().moviePath.string() + "' -s 1080x1920 -c:v libx264 -preset " +
                             defaults.preset + " -crf 18 -threads " +
                             std::to_string(defaults.threads) +
                             " -pix_fmt yuv420p -c:a aac -ar 48000 '" + theirs.string() + "'";
    double oursTotal = 0;
    double theirsTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        MontagePlayer::exportMovie(project, {}, ours, {});
        const double a = seconds(start);
        start = std::chrono::steady_clock::now();
        run(peer);
        const double b = seconds(start);
        oursTotal += a;
        theirsTotal += b;
        state.SetIterationTime(a);
    }
    state.counters["ours_s"] = oursTotal / state.iterations();
    state.counters["ffmpeg_s"] = theirsTotal / state.iterations();
    state.counters["speed_vs_ffmpeg"] = theirsTotal / oursTotal;
    state.counters["ours_fps"] = 300 * state.iterations() / oursTotal;
}
BENCHMARK(BM_MovieExportVsFfmpeg)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

void BM_GifExport240(benchmark::State& state) {
    ensureApplication();
    const Project project = story(20);
    const auto path = benchFolder() / "story.gif";
    for (auto _ : state) MontagePlayer::exportGIF(project, path, 540, 12, 20);
    state.counters["ms_per_frame"] = benchmark::Counter(
        240 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GifExport240)->Unit(benchmark::kSecond)->Iterations(1);

void BM_SoundExport60s(benchmark::State& state) {
    ensureApplication();
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    Project project = Project::create(format);
    Clip music = clipOf(LayerContent::audio(MediaContent{sources().sound}), {}, 60);
    music.fadeIn = 2;
    music.fadeOut = 2;
    project.timeline.tracks = {trackOf(TrackKind::audio, {music})};
    const auto path = benchFolder() / "music-out.m4a";
    for (auto _ : state) MontagePlayer::exportSound(project, path);
    state.counters["x_realtime"] =
        benchmark::Counter(60 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundExport60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelmora
