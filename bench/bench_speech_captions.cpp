// Captions from speech beside the transcriber alone, in the same run: the editor's operation
// captioning one 60 s recording on the timeline (heard through the transcript store, words laid
// onto the clip as karaoke captions of five words, progress on the busy line) against
// transcribing the same file with the transcriber of this computer. Goal: at most 1.1 times the
// transcriber's wall time. The recording is 60 s of eSpeak NG speech in AAC, made once per
// program in a temporary folder; the transcript store forgets it before each run, and each run
// starts from the same project with no captions. Each iteration times ours, then the peer:
// "ours_s" and "peer_s" are the wall seconds, "ours_over_peer" their ratio, and "cpu_ours_s",
// "cpu_peer_s", "cpu_ratio" the same in processor seconds of the process (steadier than wall
// time on a loaded machine). Run with
// --benchmark_repetitions=3 and read the medians.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>

#include "appmodel/AppModel.h"
#include "appmodel/SpeechCaptions.h"
#include "editor/ProjectEditor.h"
#include "editor/Toast.h"
#include "model/Asset.h"
#include "model/CanvasFormat.h"
#include "model/CaptionLooks.h"
#include "platform/core/Task.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptStore.h"
#include "state/AppSettings.h"
#include "state/MediaLibrary.h"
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
    static const bench::WorkFolder folder("pelmora-bench-speech-captions");
    return folder.path;
}

// A GUI application (caption text is laid out with fonts) and one application model whose
// transcription setting is English (US).
AppModel& app() {
    static int argc = 1;
    static char name[] = "bench_speech_captions";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
    static bench::BenchApp model;
    static const bool prepared = (model.app().getSettings().setTranscriptionLocale("en-US"), true);
    (void)prepared;
    return model.app();
}

// The recording in the library, a montage holding it on the timeline, and its speech clip.
struct Scene {
    fs::path recording;
    Asset asset;
    Project project;
    std::vector<Clip> clips;
};

const Scene& scene() {
    static const Scene made = [] {
        AppModel& model = app();
        Scene s;
        const fs::path wav = work() / "speech.wav";
        bench::makeSpeechWav(wav, 60);
        s.recording = work() / "recording.m4a";
        runOrAbort("ffmpeg -nostdin -v error -y -i " + quoted(wav) +
                   " -ar 48000 -c:a aac -b:a 128k " + quoted(s.recording));
        fs::remove(wav);
        const std::vector<Asset> imported =
            model.getLibrary().importFiles({s.recording}, AssetOrigin::recording());
        if (imported.size() != 1) std::abort();
        s.asset = imported.front();
        model.createProject(CanvasFormat::makeForVideo(1080, 1920), "Speech", Workspace::montage);
        ProjectEditor& editor = *model.getEditor();
        editor.addAssetClip(s.asset, std::nullopt, false);
        s.clips = collectSpeechClips(editor);
        if (s.clips.size() != 1) std::abort();
        s.project = editor.getProject();
        return s;
    }();
    return made;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the task to its end, the event loop turning meanwhile; false when it failed.
bool runToEnd(Task<void> task) {
    bool done = false;
    bool failed = false;
    startTask(std::move(task), std::function<void(TaskResult<void>)>([&](TaskResult<void> r) {
                  failed = r.failed();
                  done = true;
              }));
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !failed;
}

void BM_CaptionsFromSpeechVsTranscriber(benchmark::State& state) {
    AppModel& model = app();
    const Scene& s = scene();
    std::size_t captions = 0;
    std::size_t words = 0;
    bench::SideBySide totals;
    for (auto _ : state) {
        // A fresh start: the same project without captions, nothing heard before.
        model.openEditor(s.project);
        const std::shared_ptr<ProjectEditor> editor = model.shareEditor();
        TranscriptStore::shared().forgetAsset(s.asset.id);

        // A clip that fails shows an error toast; the job still ends with its count.
        std::string failure;
        const QMetaObject::Connection watch =
            QObject::connect(&model, &AppModel::toastChanged, [&model, &failure] {
                const std::optional<Toast>& toast = model.getToast();
                if (toast && toast->style == Toast::Style::error) failure = toast->message;
            });
        double cpu = bench::processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        const bool ok = runToEnd(makeCaptionsFromSpeech(editor, s.clips, CaptionPreset::karaoke, 5));
        const double a = secondsSince(start);
        totals.oursCpu += bench::processCpuSeconds() - cpu;
        QObject::disconnect(watch);
        if (!ok || !failure.empty()) {
            state.SkipWithError(("captions from speech failed: " + failure).c_str());
            break;
        }
        captions = editor->listCaptionClips().size();

        cpu = bench::processCpuSeconds();
        start = std::chrono::steady_clock::now();
        words = Transcriber().transcribe(s.recording, std::nullopt, "en-US").size();
        const double b = secondsSince(start);
        totals.peerCpu += bench::processCpuSeconds() - cpu;
        totals.ours += a;
        totals.peer += b;
        state.SetIterationTime(a);
    }
    totals.report(state);
    state.counters["captions"] = static_cast<double>(captions);
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_CaptionsFromSpeechVsTranscriber)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace pelmora
