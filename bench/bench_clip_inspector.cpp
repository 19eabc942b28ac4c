// The clip inspector over a montage of 200 clips: one live step of the Opacity slider (the edit
// on the selected clips, the project change and the inspector's refresh, laid out and painted)
// against a 16 ms frame, and one playhead tick's refresh while a video with a speed curve is
// inspected against 1 ms, counting the widgets made over the ticks. The peer: a bare slider and
// label brought up to date and painted the same way.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QSlider>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/ClipInspector.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_clip_inspector";
char* argv[] = {name, nullptr};

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("pelmora-bench-inspector-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("PELMORA_HOME", (path / "home").c_str(), 1);
        ::setenv("PELMORA_CLOUD_URL", "http://127.0.0.1:9", 1);
        return path;
    }();
    return folder;
}

// 200 clips: 100 videos with speed curves on the main track, 100 pictures on overlays.
Project makeMontage() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    project.workspace = Workspace::montage;
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    Track overlay;
    overlay.kind = TrackKind::overlay;
    for (int i = 0; i < 100; ++i) {
        Clip video;
        video.start = 2.0 * i;
        video.duration = 2;
        video.layer.name = "Video";
        video.layer.content = LayerContent::video(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}});
        video.layer.frame = {{0, 0}, {1080, 1920}};
        video.speedRamp = SpeedRamp::makePreset("bullet", 0.5);
        main.clips.push_back(video);
        Clip picture;
        picture.start = 2.0 * i;
        picture.duration = 2;
        picture.layer.name = "Picture";
        picture.layer.content = LayerContent::image(ImageContent{Uuid::random()});
        picture.layer.frame = {{100, 100}, {400, 400}};
        overlay.clips.push_back(picture);
    }
    project.timeline.tracks.push_back(overlay);
    return project;
}

// Delivers what a change asked of the window: layouts and repaints.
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
    std::unique_ptr<ClipInspector> inspector;

    Bench() {
        Theme::applyTo(application);
        ClipInspector::install();
        app.openEditor(makeMontage());
        inspector = std::make_unique<ClipInspector>(*app.getEditor());
        inspector->resize(300, 900);
        inspector->show();
        QCoreApplication::processEvents();
    }
    ~Bench() {
        inspector.reset();
        QCoreApplication::processEvents();
    }
    ProjectEditor& editor() { return *app.getEditor(); }
};

// One step of an Opacity drag over `selected` of the pictures (among the 200 clips).
void LiveSliderStep(benchmark::State& state, std::size_t selected) {
    Bench bench;
    std::set<Uuid> pictures;
    for (const Clip& clip : bench.editor().getProject().timeline.tracks[1].clips)
        if (pictures.size() < selected) pictures.insert(clip.id);
    bench.editor().setSelectedClips(pictures);
    QCoreApplication::processEvents();
    auto* base = qobject_cast<BaseEditor*>(bench.inspector->currentEditor());
    if (!base) {
        state.SkipWithError("no base editor");
        return;
    }
    QSlider* slider = base->opacityRow()->slider();
    slider->setSliderDown(true);
    int position = 0;
    for (auto _ : state) {
        position = (position + 37) % SliderRow::steps;
        slider->setSliderPosition(position);
        deliver();
    }
    slider->setSliderDown(false);
    state.counters["editors_made"] = double(bench.inspector->editorsMade());
}

void BM_LiveSliderStepOneOf200Clips(benchmark::State& s) { LiveSliderStep(s, 1); }
void BM_LiveSliderStepHundredOf200Clips(benchmark::State& s) { LiveSliderStep(s, 100); }

// One playhead tick with a video and its speed curve inspected; with `paint`, the repaint it
// asks for is delivered too.
void PlayheadTick(benchmark::State& state, bool paint) {
    Bench bench;
    bench.editor().setSelectedClips({bench.editor().getProject().timeline.tracks[0].clips[50].id});
    QCoreApplication::processEvents();
    const std::size_t made = bench.inspector->editorsMade();
    const int widgets = bench.inspector->findChildren<QWidget*>().size();
    double playhead = 100;
    for (auto _ : state) {
        playhead = playhead >= 102 ? 100 : playhead + 1.0 / 30;
        bench.editor().setPlayhead(playhead);
        if (paint) deliver();
    }
    deliver();
    state.counters["editors_made_during"] = double(bench.inspector->editorsMade() - made);
    state.counters["widgets_added"] = double(bench.inspector->findChildren<QWidget*>().size() - widgets);
}

void BM_PlayheadTick200Clips(benchmark::State& s) { PlayheadTick(s, true); }
void BM_PlayheadTickRefreshOnly200Clips(benchmark::State& s) { PlayheadTick(s, false); }

// The peer: a bare slider and its label brought up to date and painted.
void BM_BareSliderPeer(benchmark::State& state) {
    QApplication application(argc, argv);
    Theme::applyTo(application);
    QWidget window;
    auto* label = new QLabel(&window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 10000);
    label->setGeometry(14, 14, 270, 18);
    slider->setGeometry(14, 36, 270, 20);
    window.resize(300, 80);
    window.show();
    QCoreApplication::processEvents();
    int position = 0;
    for (auto _ : state) {
        position = (position + 37) % 10000;
        slider->setValue(position);
        label->setText(QString::number(position / 100) + " %");
        deliver();
    }
}

}  // namespace

BENCHMARK(BM_LiveSliderStepOneOf200Clips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveSliderStepHundredOf200Clips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayheadTick200Clips)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);
BENCHMARK(BM_PlayheadTickRefreshOnly200Clips)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);
BENCHMARK(BM_BareSliderPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
