// The motion previews of the clip inspector and the animate sheet: one playing frame of a
// preview (the one-clip project built and its 300 × 167 still rendered) for every entrance of
// the 46 presets and every one of the 11 loops, on the sample text and on the card, against
// the 8 ms a frame may take; beside the peer, QPainter drawing a cached picture of the same
// text with the same kind of transform (scale, turn, opacity) into a reused 300 × 167 bitmap.
// Then the main thread's CPU time per second of wall time with the Animation tab open: at
// rest (no entrance chosen, tiles still) and with an entrance playing in the preview box.
// Run pinned to two cores: taskset -c 0,1 bench_motion_previews.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/JsonRecord.h"
#include "ui/kit/Theme.h"
#include "ui/montage/inspector/AnimationEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/MotionPreview.h"
#include "video/CompositionStills.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_motion_previews";
char* argv[] = {name, nullptr};

QApplication& application() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Index 0 … 45: the entrance of that preset; 46 … 56: the loop 0 … 10.
MotionSample sampleAt(int index) {
    if (index < 46) return MotionSample::entrance(static_cast<MotionPreset>(index));
    return MotionSample::looping(static_cast<LoopMotion>(index - 46));
}

void BM_PreviewFrame(benchmark::State& state) {
    application();
    const MotionSample sample = sampleAt(int(state.range(0)));
    const bool isText = state.range(1) != 0;
    const TextStyle look = MotionPreview::makeDefaultLook();
    double now = 1000;
    double worst = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const MotionPreview::Frame frame = MotionPreview::makeProject(sample, isText, look, now, std::nullopt);
        const auto picture = CompositionBuilder::renderStill(frame.project, frame.time, MotionPreview::previewSide);
        benchmark::DoNotOptimize(picture);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        now += 1.0 / 30;
    }
    state.counters["worst_ms"] = worst;
    state.SetLabel(std::string(sample.kind == MotionSample::Kind::loop ? getRawValue(sample.loop)
                                                                        : getRawValue(sample.preset)) +
                   (isText ? " text" : " card"));
}
BENCHMARK(BM_PreviewFrame)->ArgsProduct({benchmark::CreateDenseRange(1, 56, 1), {0, 1}})->Unit(benchmark::kMillisecond);

// The peer: the text drawn once into a picture, then placed with a transform each frame.
void BM_PreviewPeerCachedText(benchmark::State& state) {
    application();
    QImage text(200, 120, QImage::Format_RGBA8888_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        QFont font("Inter");
        font.setPixelSize(92);
        font.setWeight(QFont::Black);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(text.rect(), Qt::AlignCenter, QStringLiteral("Abc"));
    }
    QImage out(300, 167, QImage::Format_RGBA8888_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        out.fill(Qt::black);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(150, 83);
        p.rotate(10 * std::sin(t));
        p.scale(0.83 * (0.8 + 0.2 * std::cos(t)), 0.83 * (0.8 + 0.2 * std::cos(t)));
        p.setOpacity(0.5 + 0.5 * std::sin(t));
        p.drawImage(QPointF(-100, -60), text);
        p.end();
        benchmark::DoNotOptimize(out.constBits());
        t += 1.0 / 30;
    }
}
BENCHMARK(BM_PreviewPeerCachedText)->Unit(benchmark::kMillisecond);

std::filesystem::path benchScratch() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("pelmora-bench-motion-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("PELMORA_HOME", (path / "home").c_str(), 1);
        ::setenv("PELMORA_CLOUD_URL", "http://127.0.0.1:9", 1);
        return path;
    }();
    return folder;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One second of the event loop with the tab open; the counter is the main thread's CPU share.
void IdleTab(benchmark::State& state, bool playing) {
    QApplication& qt = application();
    Theme::applyTo(qt);
    UserDefaults defaults{benchScratch() / "defaults.json"};
    AppSettings settings{defaults};
    AccountCenter account{settings, defaults, HttpClient::shared()};
    AppModel app{defaults, &settings, &account};
    ClipInspector::install();
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    project.workspace = Workspace::montage;
    Clip title;
    title.duration = 4;
    title.layer.name = "Title";
    title.layer.content = LayerContent::text(TextContent{"Summer", TextStyle{}});
    title.layer.frame = {{140, 800}, {800, 200}};
    if (playing) title.motionIn = MotionPreset::rise;
    project.timeline.tracks.mutableAt(0).clips.push_back(title);
    app.openEditor(project);
    ProjectEditor& editor = *app.getEditor();
    editor.setClipInspectorTab("anim");
    auto inspector = std::make_unique<ClipInspector>(editor);
    inspector->resize(320, 900);
    inspector->show();
    editor.setSelectedClips({title.id});
    // The tiles' stills come in first.
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 1500) qt.processEvents(QEventLoop::AllEvents, 50);
    double share = 0;
    for (auto _ : state) {
        const double cpu = threadSeconds();
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < 1000) qt.processEvents(QEventLoop::WaitForMoreEvents, 50);
        share = (threadSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["main_thread_cpu_share"] = share;
    inspector.reset();
    app.closeEditor();
    qt.processEvents();
}

void BM_AnimationTabAtRest(benchmark::State& state) { IdleTab(state, false); }
void BM_AnimationTabPreviewPlaying(benchmark::State& state) { IdleTab(state, true); }
BENCHMARK(BM_AnimationTabAtRest)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationTabPreviewPlaying)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
