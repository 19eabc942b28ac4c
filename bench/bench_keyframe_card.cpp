// The Base tab's keyframe card on a clip with 200 keyframes: one playhead tick's refresh of the
// card in place (the card alone, and the whole inspector following the tick), against 1 ms,
// beside making the card again for the same tick, the cost a card rebuilt on every tick would
// pay. Layouts and repaints the tick asks for are delivered inside the measure.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "ui/kit/Theme.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/KeyframeSection.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_keyframe_card";
char* argv[] = {name, nullptr};

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("pelmora-bench-keyframes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("PELMORA_HOME", (path / "home").c_str(), 1);
        ::setenv("PELMORA_CLOUD_URL", "http://127.0.0.1:9", 1);
        return path;
    }();
    return folder;
}

constexpr int keyframeCount = 200;

// A 20 s sticker over a 20 s backdrop, with a keyframe every 0.1 s.
Project makeMontage() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    project.workspace = Workspace::montage;
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    Clip backdrop;
    backdrop.duration = 20;
    backdrop.layer.name = "Backdrop";
    backdrop.layer.content = LayerContent::color(Fill::color({0.2, 0.6, 0.9, 1}));
    backdrop.layer.frame = {{0, 0}, {1080, 1920}};
    main.clips.push_back(backdrop);
    Track overlay;
    overlay.kind = TrackKind::overlay;
    Clip sticker;
    sticker.duration = 20;
    sticker.layer.name = "Sticker";
    sticker.layer.content = LayerContent::color(Fill::color({0.9, 0.3, 0.2, 1}));
    sticker.layer.frame = {{440, 860}, {200, 200}};
    sticker.keyframes.emplace();
    for (int i = 0; i < keyframeCount; ++i) {
        sticker.keyframes->push_back(
            {Uuid::random(), 0.1 * i, {540.0 + i, 960.0 - i}, 1, 0, 1,
             i % 3 == 0 ? std::optional<Curve>(Curve::bezier(0.2, 0, 0.8, 1)) : std::nullopt});
    }
    overlay.clips.push_back(sticker);
    project.timeline.tracks.push_back(overlay);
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
    Uuid stickerID;

    Bench() {
        Theme::applyTo(application);
        ClipInspector::install();
        app.openEditor(makeMontage());
        stickerID = editor().getProject().timeline.tracks[1].clips[0].id;
        editor().setSelectedClips({stickerID});
        QCoreApplication::processEvents();
    }
    ProjectEditor& editor() { return *app.getEditor(); }
    const Clip& sticker() { return editor().getProject().timeline.tracks[1].clips[0]; }
};

// The playhead walks the clip a frame at a time, crossing keyframes and stretches.
double nextPlayhead(double playhead) { return playhead >= 19.9 ? 0.05 : playhead + 1.0 / 30; }

// One tick: the playhead moves and the card, kept, refreshes in place.
void BM_KeyframeCardTickRefresh(benchmark::State& state) {
    Bench bench;
    KeyframeSection card(bench.editor(), bench.sticker());
    card.resize(292, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    double playhead = 0.05;
    for (auto _ : state) {
        playhead = nextPlayhead(playhead);
        bench.editor().setPlayhead(playhead);
        card.refresh(bench.sticker());
        deliver();
    }
}

// The peer: the same tick with the card made again, as a card rebuilt per tick would be.
void BM_KeyframeCardTickRebuild(benchmark::State& state) {
    Bench bench;
    QWidget host;
    host.resize(292, 600);
    host.show();
    std::unique_ptr<KeyframeSection> card;
    double playhead = 0.05;
    for (auto _ : state) {
        playhead = nextPlayhead(playhead);
        bench.editor().setPlayhead(playhead);
        card = std::make_unique<KeyframeSection>(bench.editor(), bench.sticker(), &host);
        card->resize(292, card->sizeHint().height());
        card->show();
        deliver();
    }
}

// One tick with the whole inspector on the sticker: the Base tab follows the playhead.
void BM_InspectorTickWithKeyframeCard(benchmark::State& state) {
    Bench bench;
    ClipInspector inspector(bench.editor());
    inspector.resize(320, 1400);
    inspector.show();
    QCoreApplication::processEvents();
    auto* base = qobject_cast<BaseEditor*>(inspector.currentEditor());
    if (!base || !base->keyframeSection()) {
        state.SkipWithError("no keyframe card");
        return;
    }
    const std::size_t made = inspector.editorsMade();
    double playhead = 0.05;
    for (auto _ : state) {
        playhead = nextPlayhead(playhead);
        bench.editor().setPlayhead(playhead);
        deliver();
    }
    state.counters["editors_made_during"] = double(inspector.editorsMade() - made);
}

}  // namespace

BENCHMARK(BM_KeyframeCardTickRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);
BENCHMARK(BM_KeyframeCardTickRebuild)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_InspectorTickWithKeyframeCard)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);
