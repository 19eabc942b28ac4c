// The captions panel's list over 1,000 captions: one playhead tick while playing (the current
// caption found again, at most two rows restyled, laid out and painted) against 1 ms, beside a
// full rebuild of the list (every row made again, the peer a tick avoids); and one search
// keystroke (texts folded once, rows shown or hidden, laid out and painted) against 16 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/CaptionLooks.h"
#include "ui/kit/Theme.h"
#include "ui/montage/CaptionList.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_caption_list";
char* argv[] = {name, nullptr};

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("pelmora-bench-captions-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("PELMORA_HOME", (path / "home").c_str(), 1);
        ::setenv("PELMORA_CLOUD_URL", "http://127.0.0.1:9", 1);
        return path;
    }();
    return folder;
}

const char* const benchWords[] = {"the", "weather", "is", "very", "nice", "today", "and", "été",
                                  "children", "playing", "garden", "house", "summer", "light"};

// 1,000 captions of five words, one a second, on one caption track.
Project makeCaptions() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    project.workspace = Workspace::montage;
    Track track;
    track.kind = TrackKind::caption;
    for (int i = 0; i < 1000; ++i) {
        CaptionContent caption;
        for (int w = 0; w < 5; ++w)
            caption.words.push_back({benchWords[(i * 5 + w) % 14], 0.2 * w, 0.2 * w + 0.15, {}});
        caption.words.push_back({std::to_string(i), 0.9, 0.95, {}});
        caption.style = makeCaptionStyle(CaptionPreset::karaoke, 1080, 1920);
        Clip clip;
        clip.start = i;
        clip.duration = 1;
        clip.layer.name = joinWords(caption);
        clip.layer.content = LayerContent::caption(caption);
        clip.layer.frame = makeCaptionRect(1080, 1920);
        track.clips.push_back(clip);
    }
    project.timeline.tracks.push_back(track);
    return project;
}

void deliver() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

struct Bench {
    QApplication application{argc, argv};
    UserDefaults defaults{scratch() / "defaults.json"};
    AppSettings settings{defaults};
    AccountCenter account{settings, defaults, HttpClient::shared()};
    AppModel app{defaults, &settings, &account};
    std::unique_ptr<CaptionList> list;

    Bench() {
        Theme::applyTo(application);
        app.openEditor(makeCaptions());
        list = std::make_unique<CaptionList>(editor(), editor().listCaptionClips());
        list->resize(300, 800);
        list->show();
        QCoreApplication::processEvents();
    }
    ~Bench() {
        list.reset();
        QCoreApplication::processEvents();
    }
    ProjectEditor& editor() { return *app.getEditor(); }
};

// One frame's playhead step while playing: every 30th tick enters a new caption (a restyle of
// two rows and a scroll to follow), the others change nothing.
void BM_PlayheadTick1000Captions(benchmark::State& state) {
    Bench bench;
    bench.editor().setIsPlaying(true);
    double playhead = 400;
    int rowsMade = static_cast<int>(bench.list->findChildren<QWidget*>().size());
    for (auto _ : state) {
        playhead = playhead >= 600 ? 400 : playhead + 1.0 / 30;
        bench.editor().setPlayhead(playhead);
        deliver();
    }
    bench.editor().setIsPlaying(false);
    state.counters["widgets_added"] =
        double(static_cast<int>(bench.list->findChildren<QWidget*>().size()) - rowsMade);
    state.counters["follows"] = double(bench.list->followCount());
}

// The peer: the whole list built again, as a list without rows kept by id would on each tick.
void BM_FullRebuild1000Captions(benchmark::State& state) {
    Bench bench;
    const std::vector<Clip> captions = bench.editor().listCaptionClips();
    for (auto _ : state) {
        auto fresh = std::make_unique<CaptionList>(bench.editor(), captions);
        fresh->resize(300, 800);
        fresh->show();
        deliver();
        state.PauseTiming();
        fresh.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// One keystroke of a search: "g", "ga", "gar", back to "", and an accented query.
void BM_SearchKeystroke1000Captions(benchmark::State& state) {
    Bench bench;
    const QString queries[] = {"g", "ga", "gar", "garden 5", "", "ÉTÉ", "été 99", ""};
    std::size_t i = 0;
    for (auto _ : state) {
        bench.list->setQuery(queries[i % std::size(queries)]);
        deliver();
        ++i;
    }
    state.counters["rows_shown"] = double(bench.list->shownRows().size());
}

}  // namespace

BENCHMARK(BM_PlayheadTick1000Captions)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(3000);
BENCHMARK(BM_FullRebuild1000Captions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SearchKeystroke1000Captions)->Unit(benchmark::kMillisecond)->UseRealTime();
