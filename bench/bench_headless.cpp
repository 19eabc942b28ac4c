// The command-line runs, each beside the tool that does the same job, in the same run:
// - the caption run (`--caption clip.mp4 --words words.json`) on a 30 s 1080 x 1920 30 fps
//   H.264 + AAC clip, against the ffmpeg command line re-encoding that clip with libx264 at the
//   export's preset, quality and threads (goal: at most 1.6 times ffmpeg's wall time);
// - the transcribe run (`--transcribe speech.wav`) on 60 s of eSpeak NG speech with the default
//   speech model (whisper-base), against faster-whisper (PyPI) with the same size on the same
//   WAV, word times on (bench/support/faster_whisper_peer.py).
// The jobs are called as the process calls them, on one application model over a data folder of
// its own, followed by the saves the process finishes before it ends; their output goes to a log
// file. Each iteration times ours, then the peer: "ours_s" and "peer_s" are the wall seconds,
// "ours_over_peer" their ratio, and "cpu_ours_s", "cpu_peer_s", "cpu_ratio" the same in
// processor seconds (steadier than wall time on a loaded machine). The media are made once per program in a temporary folder. Run
// with --benchmark_repetitions=3 and read the medians.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QGuiApplication>

#include "appmodel/AppModel.h"
#include "cli/Headless.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"
#include "platform/media/MovieWriter.h"
#include "sound/Transcript.h"
#include "state/AppSettings.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/BenchApp.h"
#include "support/CpuSeconds.h"
#include "support/SideBySide.h"
#include "support/WorkFolder.h"
#include "support/SpeechMedia.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using bench::quoted;
using bench::runOrAbort;

// The program's own folder for media and outputs, removed at exit.
const fs::path& work() {
    static const bench::WorkFolder folder("pelmora-bench-headless");
    return folder.path;
}

// The headless process's application: a GUI application on the offscreen platform (text is
// drawn into the frames) and one application model, transcribing in English (US).
AppModel& app() {
    static int argc = 1;
    static char name[] = "bench_headless";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
    static bench::BenchApp model;
    static const bool prepared = (model.app().getSettings().setTranscriptionLocale("en-US"), true);
    (void)prepared;
    return model.app();
}

// A 30 s 1080 x 1920 camera-like clip with sound, and its words as a transcript file: a word
// every 0.36 s, a longer pause after each sentence.
struct CaptionMedia {
    fs::path clip;
    fs::path words;
};

const CaptionMedia& captionMedia() {
    static const CaptionMedia made = [] {
        CaptionMedia media{work() / "clip.mp4", work() / "words.json"};
        runOrAbort(
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=30"
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30"
            " -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac " +
            quoted(media.clip));
        Transcript transcript{"en-US", {}, 30};
        std::istringstream text(bench::kSpokenText);
        double at = 0.2;
        for (std::string word; text >> word && at < 29.5;) {
            transcript.words.push_back({word, at, at + 0.3});
            at += word.ends_with('.') ? 0.8 : 0.36;
        }
        std::ofstream(media.words) << json::dump(Json(transcript));
        return media;
    }();
    return made;
}

const fs::path& speechWav() {
    static const fs::path wav = [] {
        const fs::path file = work() / "speech.wav";
        bench::makeSpeechWav(file, 60);
        return file;
    }();
    return wav;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Standard output and error go to a log file while a job runs, so its result and status lines
// stay out of the benchmark's table; the log is kept for a failure's message.
class OutputToLog {
public:
    explicit OutputToLog(const fs::path& log) {
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = ::dup(STDOUT_FILENO);
        err_ = ::dup(STDERR_FILENO);
        const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~OutputToLog() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(out_, STDOUT_FILENO);
        ::dup2(err_, STDERR_FILENO);
        ::close(out_);
        ::close(err_);
    }
    OutputToLog(const OutputToLog&) = delete;
    OutputToLog& operator=(const OutputToLog&) = delete;

private:
    int out_ = -1;
    int err_ = -1;
};

std::string readText(const fs::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return std::move(text).str();
}

// The word count of the transcribe run's summary line, "N words · m:ss · English (US)".
std::size_t countWords(const std::string& output) {
    const std::size_t end = output.rfind(" words · ");
    if (end == std::string::npos) return 0;
    std::size_t begin = end;
    while (begin > 0 && output[begin - 1] >= '0' && output[begin - 1] <= '9') --begin;
    return begin == end ? 0 : std::stoul(output.substr(begin, end - begin));
}

// One job as the process runs it: the job, then the saves `finish` completes before the
// process ends. Answers the job's status; its output is in `log`.
int runJob(AppModel& model, const std::vector<std::string>& arguments, const fs::path& log) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const OutputToLog redirected(log);
    const bool caption = arguments.front() == "--caption";
    const int status = caption ? Headless::runCaption(model, views)
                               : Headless::runTranscribe(model, views);
    if (ProjectEditor* editor = model.getEditor()) {
        editor->save();
        model.getProjects().finishPendingSave(editor->getProject().id);
    }
    model.getLibrary().waitForPendingSaves();
    return status;
}

void BM_CaptionRunVsFfmpeg(benchmark::State& state) {
    AppModel& model = app();
    const CaptionMedia& media = captionMedia();
    const fs::path ours = work() / "ours.captions.mp4";
    const fs::path theirs = work() / "theirs.mp4";
    const fs::path log = work() / "caption.log";
    const MovieWriterSettings exportSettings;
    const std::string peer = "ffmpeg -nostdin -v error -y -threads 0 -i " + quoted(media.clip) +
                             " -c:v libx264 -preset " + exportSettings.preset + " -crf 18" +
                             " -threads " + std::to_string(exportSettings.threads) +
                             " -pix_fmt yuv420p -c:a aac -ar 48000 " + quoted(theirs);
    const std::vector<std::string> arguments{"--caption", media.clip.string(), "--words",
                                             media.words.string(), "--out", ours.string()};
    bench::SideBySide totals;
    for (auto _ : state) {
        const double cpu = bench::processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        const int status = runJob(model, arguments, log);
        const double a = secondsSince(start);
        totals.oursCpu += bench::processCpuSeconds() - cpu;
        if (status != Headless::exitOK) {
            state.SkipWithError(("caption run failed: " + readText(log)).c_str());
            break;
        }
        const double childCpu = bench::childrenCpuSeconds();
        start = std::chrono::steady_clock::now();
        runOrAbort(peer);
        const double b = secondsSince(start);
        totals.peerCpu += bench::childrenCpuSeconds() - childCpu;
        totals.ours += a;
        totals.peer += b;
        state.SetIterationTime(a);
        // The next run starts as a new process would: no project open, no outputs.
        model.closeEditor();
        fs::remove(ours);
        fs::remove(theirs);
    }
    if (totals.peer > 0) totals.report(state);
}
BENCHMARK(BM_CaptionRunVsFfmpeg)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_TranscribeRunVsFasterWhisper(benchmark::State& state) {
    AppModel& model = app();
    const fs::path& wav = speechWav();
    const fs::path log = work() / "transcribe.log";
    const char* python = std::getenv("PELMORA_PEER_PYTHON");
    const std::string peer = std::string(python && *python ? python : "python3") + " " +
                             quoted(fs::path(PELMORA_BENCH_DIR) / "support" /
                                    "faster_whisper_peer.py") +
                             " base " + quoted(wav) + " >/dev/null 2>&1";
    const std::vector<std::string> arguments{"--transcribe", wav.string()};
    std::size_t words = 0;
    bench::SideBySide totals;
    for (auto _ : state) {
        const double cpu = bench::processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        const int status = runJob(model, arguments, log);
        const double a = secondsSince(start);
        totals.oursCpu += bench::processCpuSeconds() - cpu;
        // "No speech was heard" (status 1) is a finished run too: the time is what is
        // measured here.
        const std::string output = readText(log);
        const bool heardNothing = output.find("No speech was heard") != std::string::npos;
        if (status != Headless::exitOK && !(status == Headless::exitFailure && heardNothing)) {
            state.SkipWithError(("transcribe run failed: " + output).c_str());
            break;
        }
        words = heardNothing ? 0 : countWords(output);
        const double childCpu = bench::childrenCpuSeconds();
        start = std::chrono::steady_clock::now();
        runOrAbort(peer);
        const double b = secondsSince(start);
        totals.peerCpu += bench::childrenCpuSeconds() - childCpu;
        totals.ours += a;
        totals.peer += b;
        state.SetIterationTime(a);
    }
    if (totals.peer > 0) totals.report(state);
    state.counters["rtf"] = totals.ours / (60.0 * static_cast<double>(state.iterations()));
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_TranscribeRunVsFasterWhisper)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace pelmora
