// The montage's exports in Release, each export a process of its own beside its peers' in the
// same run, taking turns round by round (the first to go moves on each round):
//   (a) MovieExport/<seconds>/<cores>: a 1080 x 1920 30 fps montage (one video clip with its
//       sound, one text overlay) exported to MP4 (H.264 preset fast, CRF 18, AAC 48 kHz),
//       beside the ffmpeg command line re-encoding the same source with a drawtext overlay at
//       the same settings, melt with a text filter, and libx264 alone encoding the decoded
//       frames (the limit). On the first `cores` of the cores the benchmark may use (taskset
//       within its own mask: `taskset -c 4-9 bench_exports` runs the 2-core rows on 4 and 5) or
//       on all of those;
//   (b) GifExport: its first 20 s as a GIF (12 fps, 540 px on the longer side), beside the
//       ffmpeg command line's palettegen / paletteuse;
//   (c) SoundExport: 60 s of music with fades as M4A, beside the ffmpeg command line's AAC at
//       the same bit rate.
// Counters: the median seconds of each (ours_s, ffmpeg_s, melt_s, limit_s), ffmpeg's time over
// ours (speed_vs_ffmpeg: 1 = as fast), ours over the limit, each one's peak resident memory in
// MiB, and the load average before and after. BENCH_ROUNDS sets the rounds (3); BENCH_BEFORE
// names an earlier build of this program whose exports run beside as "before";
// BENCH_ENCODER_THREADS=n adds ours with the encoder on n threads.
// The source media are made by the ffmpeg tool on first use and kept for later runs.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>

#include "model/Asset.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "video/MontagePlayer.h"
#include "video/MovieExport.h"

extern char** environ;

namespace pelmora {
namespace {

constexpr int kSourceSeconds = 40;
constexpr const char* kTitle = "Three things";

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
    std::filesystem::path soundPath;
};

// A 40 s 1080 x 1920 camera-like movie with sound, and 60 s of music, in the library.
const Sources& sources() {
    static const Sources made = [] {
        ::setenv("PELMORA_HOME", (benchFolder() / "home").c_str(), 1);
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        Sources s;
        s.moviePath = media / "source40.mp4";
        if (!std::filesystem::exists(s.moviePath)) {
            run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=" +
                std::to_string(kSourceSeconds) +
                " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                std::to_string(kSourceSeconds) +
                " -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac '" +
                s.moviePath.string() + "'");
        }
        s.soundPath = media / "music.m4a";
        if (!std::filesystem::exists(s.soundPath)) {
            run("ffmpeg -nostdin -v error -y -f lavfi -i "
                "sine=frequency=330:sample_rate=48000:duration=60 -c:a aac '" +
                s.soundPath.string() + "'");
        }
        // What the library measures on import: the size, the length and the sound track.
        Asset movie = Asset::make(AssetKind::video, "source", s.moviePath.filename().string());
        movie.pixelWidth = 1080;
        movie.pixelHeight = 1920;
        movie.duration = kSourceSeconds;
        movie.hasAudio = true;
        Asset sound = Asset::make(AssetKind::audio, "music", s.soundPath.filename().string());
        sound.duration = 60;
        sound.hasAudio = true;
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

Track trackOf(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.kind = kind;
    t.clips = clips;
    t.isMain = isMain;
    return t;
}

CanvasFormat story() {
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    return format;
}

// The video clip with its sound over the whole canvas and one title, `duration` seconds.
Project montage(double duration) {
    Project project = Project::create(story());
    project.timeline.fps = 30;
    TextStyle style;
    style.size = 72;
    style.fill = Fill::color({1, 1, 1, 1});
    Clip title = clipOf(LayerContent::text(TextContent{kTitle, style}), {{90, 200}, {900, 116}},
                        duration);
    Clip video =
        clipOf(LayerContent::video(MediaContent{sources().movie}), {{0, 0}, {1080, 1920}}, duration);
    project.timeline.tracks = {trackOf(TrackKind::video, {video}, true),
                               trackOf(TrackKind::text, {title})};
    return project;
}

Project music() {
    Project project = Project::create(story());
    Clip clip = clipOf(LayerContent::audio(MediaContent{sources().sound}), {}, 60);
    clip.fadeIn = 2;
    clip.fadeOut = 2;
    project.timeline.tracks = {trackOf(TrackKind::audio, {clip})};
    return project;
}

// --- Child processes ----------------------------------------------------------------------

// Our export in this process (a child of the benchmark): what it exports, its length, where.
int runChild(const std::string& what, double seconds, const std::string& out) {
    ensureApplication();
    if (what == "movie") {
        MontagePlayer::exportMovie(montage(seconds), {}, out, {});
    } else if (what == "movie-threads") {
        // The encoder's threads given by BENCH_ENCODER_THREADS (0: the encoder's own choice).
        ExportPipeline pipeline;
        pipeline.encoderThreads = std::atoi(std::getenv("BENCH_ENCODER_THREADS"));
        MontagePlayer::exportMovie(montage(seconds), {}, out, {}, nullptr, pipeline);
    } else if (what == "gif") {
        MontagePlayer::exportGIF(montage(seconds), out, 540, 12, 20);
    } else if (what == "sound") {
        MontagePlayer::exportSound(music(), out);
    } else {
        return 2;
    }
    return 0;
}

struct Outcome {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The cores this process may run on (its affinity mask: all of them unless the caller pinned it).
std::vector<int> allowedCores() {
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cores.push_back(c);
    }
    if (cores.empty()) {
        for (unsigned c = 0; c < std::max(1u, std::thread::hardware_concurrency()); ++c)
            cores.push_back(int(c));
    }
    return cores;
}

// The first `cores` of the allowed cores as a taskset list; empty for all of them.
std::string coreList(int cores) {
    const std::vector<int> allowed = allowedCores();
    if (cores <= 0 || cores >= int(allowed.size())) return {};
    std::string list;
    for (int i = 0; i < cores; ++i) list += (i ? "," : "") + std::to_string(allowed[std::size_t(i)]);
    return list;
}

// Runs a command (no shell) on the first `cores` of the cores this process may use, or on all
// of them for 0 (children inherit the mask).
Outcome spawn(std::vector<std::string> arguments, int cores) {
    const std::string list = coreList(cores);
    if (!list.empty()) arguments.insert(arguments.begin(), {"taskset", "-c", list});
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return outcome;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return outcome;
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakMiB = double(usage.ru_maxrss) / 1024.0;
    outcome.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.ok) std::fprintf(stderr, "failed: %s\n", arguments[list.empty() ? 0 : 3].c_str());
    return outcome;
}

double load1() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

int rounds() {
    const char* text = std::getenv("BENCH_ROUNDS");
    const int n = text ? std::atoi(text) : 3;
    return std::max(n, 1);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    double peakMiB = 0;
};

// An earlier build of this program (BENCH_BEFORE), run beside ours as one more contender.
void addEarlierBuild(std::vector<Contender>& contenders) {
    const char* before = std::getenv("BENCH_BEFORE");
    if (!before || !*before) return;
    Contender earlier = contenders[0];
    earlier.name = "before";
    earlier.command[0] = before;
    earlier.command.back() += ".before";
    contenders.push_back(earlier);
}

// Runs the contenders in turns for the benchmark's iterations; the first is ours.
void sideBySide(benchmark::State& state, std::vector<Contender>& contenders, int cores,
                const std::string& label) {
    addEarlierBuild(contenders);
    const double loadBefore = load1();
    double loadLow = loadBefore, loadHigh = loadBefore;
    int round = 0;
    for (auto _ : state) {
        double ours = 0;
        const double load = load1();
        loadLow = std::min(loadLow, load);
        loadHigh = std::max(loadHigh, load);
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            const std::size_t index = (k + static_cast<std::size_t>(round)) % contenders.size();
            Contender& c = contenders[index];
            const Outcome outcome = spawn(c.command, cores);
            if (!outcome.ok) {
                state.SkipWithError(("failed: " + c.name).c_str());
                return;
            }
            c.seconds.push_back(outcome.seconds);
            c.cpuSeconds.push_back(outcome.cpuSeconds);
            c.peakMiB = std::max(c.peakMiB, outcome.peakMiB);
            if (index == 0) ours = outcome.seconds;
        }
        state.SetIterationTime(ours);
        ++round;
    }
    std::string line = label;
    for (const Contender& c : contenders) {
        const double m = median(c.seconds);
        state.counters[c.name + "_s"] = m;
        state.counters[c.name + "_MiB"] = c.peakMiB;
        state.counters[c.name + "_cpu_s"] = median(c.cpuSeconds);
        char text[160];
        std::snprintf(text, sizeof text, " %s=%.2fs(cpu %.1fs, %dMiB)", c.name.c_str(), m,
                      median(c.cpuSeconds), static_cast<int>(c.peakMiB));
        line += text;
    }
    const double ours = median(contenders[0].seconds);
    if (contenders.size() > 1 && ours > 0)
        state.counters["speed_vs_" + contenders[1].name] = median(contenders[1].seconds) / ours;
    for (const Contender& c : contenders) {
        if (c.name == "limit" && ours > 0)
            state.counters["ours_over_limit"] = ours / median(c.seconds);
        if (c.name == "before" && ours > 0)
            state.counters["speed_vs_before"] = median(c.seconds) / ours;
    }
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = load1();
    state.counters["load_low"] = loadLow;
    state.counters["load_high"] = loadHigh;
    std::fprintf(stderr, "%s load %.1f..%.1f (rounds %.1f..%.1f)\n", line.c_str(), loadBefore,
                 load1(), loadLow, loadHigh);
}

std::string fontFile() {
    static const std::string file = [] {
        std::string path;
        if (FILE* pipe = ::popen("fc-match -f '%{file}' 'Liberation Sans'", "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) path += buffer;
            ::pclose(pipe);
        }
        return path;
    }();
    return file;
}

std::string drawtext() {
    return "drawtext=fontfile=" + fontFile() + ":text='" + kTitle +
           "':fontsize=72:fontcolor=white:x=90:y=200";
}

// The source's first `seconds` decoded, as the limit's input.
std::filesystem::path rawFrames(int seconds) {
    const auto path = benchFolder() / ("raw" + std::to_string(seconds) + ".yuv");
    if (!std::filesystem::exists(path)) {
        run("ffmpeg -nostdin -v error -y -i '" + sources().moviePath.string() + "' -t " +
            std::to_string(seconds) + " -f rawvideo -pix_fmt yuv420p '" + path.string() + "'");
    }
    return path;
}

void BM_MovieExport(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const int cores = static_cast<int>(state.range(1));
    const int allowed = static_cast<int>(allowedCores().size());
    const int used = cores > 0 ? std::min(cores, allowed) : allowed;
    const auto& s = sources();
    const std::filesystem::path raw = rawFrames(seconds);
    const std::string length = std::to_string(seconds);
    const auto out = [](const char* name) { return (benchFolder() / name).string(); };
    const auto profile = benchFolder() / "story.profile";
    {
        std::ofstream p(profile);
        p << "description=Story\nframe_rate_num=30\nframe_rate_den=1\nwidth=1080\nheight=1920\n"
             "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=9\n"
             "display_aspect_den=16\ncolorspace=709\n";
    }
    std::vector<Contender> contenders = {
        {"ours", {selfPath(), "--child", "movie", length, out("ours.mp4")}},
        {"ffmpeg",
         {"ffmpeg", "-nostdin", "-v", "error", "-y", "-t", length, "-i", s.moviePath.string(),
          "-vf", drawtext(), "-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt",
          "yuv420p", "-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-ac", "2",
          out("ffmpeg.mp4")}},
        {"melt",
         {"melt", "-silent", "-profile", profile.string(), s.moviePath.string(), "in=0",
          "out=" + std::to_string(seconds * 30 - 1), "-attach-track",
          std::string("text:") + kTitle, "geometry=90 200 900 116", "size=72",
          "fgcolour=white", "bgcolour=0x00000000", "family=Liberation Sans", "-consumer",
          "avformat:" + out("melt.mp4"), "vcodec=libx264", "preset=fast", "crf=18",
          "pix_fmt=yuv420p", "acodec=aac", "ab=192k", "ar=48000", "ac=2",
          "real_time=-" + std::to_string(used)}},
        {"limit",
         {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p",
          "-s", "1080x1920", "-r", "30", "-i", raw.string(), "-c:v", "libx264", "-preset",
          "fast", "-crf", "18", "-pix_fmt", "yuv420p", out("limit.mp4")}},
    };
    // BENCH_ENCODER_THREADS: ours once more with the encoder's threads set so, as "ours_threads".
    if (const char* threads = std::getenv("BENCH_ENCODER_THREADS"); threads && *threads) {
        contenders.push_back(
            {"ours_threads", {selfPath(), "--child", "movie-threads", length, out("ours_t.mp4")}});
    }
    sideBySide(state, contenders, cores,
               "movie " + length + " s on " + std::to_string(used) + " cores:");
    state.counters["ours_fps"] = 30.0 * seconds / median(contenders[0].seconds);
}
BENCHMARK(BM_MovieExport)
    ->ArgNames({"seconds", "cores"})
    ->Args({10, 0})
    ->Args({10, 2})
    ->Args({5, 0})
    ->Args({20, 0})
    ->Args({40, 0})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(rounds());

void BM_GifExport(benchmark::State& state) {
    const auto& s = sources();
    const auto out = [](const char* name) { return (benchFolder() / name).string(); };
    std::vector<Contender> contenders = {
        {"ours", {selfPath(), "--child", "gif", "20", out("ours.gif")}},
        {"ffmpeg",
         {"ffmpeg", "-nostdin", "-v", "error", "-y", "-t", "20", "-i", s.moviePath.string(),
          "-filter_complex",
          drawtext() + ",fps=12,scale=304:540:flags=lanczos,split[a][b];[a]palettegen[p];"
                       "[b][p]paletteuse",
          "-loop", "0", out("ffmpeg.gif")}},
    };
    sideBySide(state, contenders, 0, "gif 20 s:");
}
BENCHMARK(BM_GifExport)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(rounds());

void BM_SoundExport(benchmark::State& state) {
    const auto& s = sources();
    const auto out = [](const char* name) { return (benchFolder() / name).string(); };
    std::vector<Contender> contenders = {
        {"ours", {selfPath(), "--child", "sound", "60", out("ours.m4a")}},
        {"ffmpeg",
         {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", s.soundPath.string(), "-af",
          "afade=t=in:d=2,afade=t=out:st=58:d=2", "-c:a", "aac", "-b:a", "192k", "-ar", "48000",
          "-ac", "2", out("ffmpeg.m4a")}},
    };
    sideBySide(state, contenders, 0, "m4a 60 s:");
}
BENCHMARK(BM_SoundExport)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(rounds());

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return pelmora::runChild(argv[2], std::atof(argv[3]), argv[4]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pelmora::sources();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* raw : {"raw5.yuv", "raw10.yuv", "raw20.yuv", "raw40.yuv"})
        std::filesystem::remove(pelmora::benchFolder() / raw);
    return 0;
}
