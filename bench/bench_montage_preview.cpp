// The montage preview's hot paths, on the main thread:
//   (a) one frame of a 720 x 1280 montage shown at once by the preview (with its handles and
//       marks layers over the picture) and by the full preview, beside two plain widgets that
//       draw the same picture into the same places with QPainter: the floor of the toolkit;
//   (b) one step of a handle drag on a 1080 x 1920 montage until the moved clip shows: the live
//       edit, the player's restyle, the compositor's new frame and its paint.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>

#include "support/BenchApp.h"
#include "ui/kit/Theme.h"
#include "ui/montage/FullPreview.h"
#include "ui/montage/PlayerSurface.h"
#include "ui/montage/PreviewArea.h"
#include "ui/montage/PreviewHandles.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_montage_preview";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication* made = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("PULSE_SERVER", "unix:/nonexistent-bench", 1);
        auto* app = new QApplication(argc, argv);
        Theme::applyTo(*app);
        return app;
    }();
    return *made;
}

bool pump(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return done();
}

Project makeMontage(Size canvas) {
    CanvasFormat format{"story", "Story", canvas, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    Clip clip;
    clip.duration = 10;
    clip.layer.content = LayerContent::color(Fill::linear(
        {{{0.98, 0.55, 0.08, 1}, 0}, {{0.23, 0.51, 0.96, 1}, 1}}, 90));
    clip.layer.frame = {{0, 0}, {canvas.width, canvas.height}};
    Clip title;
    title.duration = 10;
    TextContent words;
    words.text = "Summer";
    words.style.size = canvas.width / 8;
    title.layer.content = LayerContent::text(words);
    title.layer.frame = {{canvas.width * 0.1, canvas.height * 0.4},
                         {canvas.width * 0.8, canvas.height * 0.1}};
    project.timeline.tracks.mutableAt(0).clips = {clip};
    Track titles;
    titles.kind = TrackKind::text;
    titles.clips = {title};
    project.timeline.tracks.push_back(titles);
    return project;
}

// Two pictures of the frame size, alternated so every frame is new.
std::array<QImage, 2> frames(QSize size) {
    std::array<QImage, 2> made;
    for (int i = 0; i < 2; ++i) {
        made[i] = QImage(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&made[i]);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, QColor::fromHsv(30 + 120 * i, 200, 240));
        g.setColorAt(1, QColor::fromHsv(220, 200, 200));
        p.fillRect(made[i].rect(), g);
    }
    return made;
}

// A plain widget drawing the latest frame fitted, as the peer.
class PlainSurface : public QWidget {
public:
    QImage frame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(PlayerSurface::fitted(frame.size(), rect()), frame);
    }
};

void BM_PreviewAndFullPreviewFrame(benchmark::State& state) {
    application();
    const bool ours = state.range(0) == 1;
    bench::BenchApp app;
    ProjectEditor& editor = app.open(makeMontage({720, 1280}));
    editor.setSelectedClips({editor.getProject().timeline.tracks[1].clips[0].id});
    const auto pictures = frames({720, 1280});
    // The preview in the workspace's centre column, the full preview over a window.
    PreviewArea area(editor);
    FullPreview full(editor);
    PlainSurface plainSmall, plainLarge;
    std::vector<PlayerSurface*> surfaces;
    if (ours) {
        area.resize(760, 700);
        full.resize(1480, 920);
        area.show();
        full.show();
        surfaces = {area.stage()->picture()->surface(), full.surface()};
    } else {
        // The sizes the preview (760 x 700) and the full preview (1480 x 920) give the picture.
        plainSmall.resize(352, 626);
        plainLarge.resize(467, 830);
        plainSmall.show();
        plainLarge.show();
    }
    pump(std::chrono::milliseconds(500), [] { return false; });
    const auto sink = editor.getPlayer().sink();
    int i = 0;
    for (auto _ : state) {
        const QImage& frame = pictures[i++ % 2];
        if (ours) {
            sink->store(frame, nullptr, 0);
            for (PlayerSurface* surface : surfaces) surface->frameArrived();
        } else {
            plainSmall.frame = frame;
            plainLarge.frame = frame;
            plainSmall.update();
            plainLarge.update();
        }
        QCoreApplication::processEvents();
    }
    if (ours && surfaces[0]->paintedFrame() == 0) state.SkipWithError("the preview painted nothing");
    editor.getPlayer().teardown();
}
BENCHMARK(BM_PreviewAndFullPreviewFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_HandleDragStepShown(benchmark::State& state) {
    application();
    bench::BenchApp app;
    ProjectEditor& editor = app.open(makeMontage({1080, 1920}));
    const Clip title = editor.getProject().timeline.tracks[1].clips[0];
    editor.setSelectedClips({title.id});
    editor.setPlayhead(1);
    PreviewArea area(editor);
    area.resize(760, 900);
    area.show();
    MontagePlayer& player = editor.getPlayer();
    player.attach(editor);
    PlayerSurface* surface = area.stage()->picture()->surface();
    PreviewHandles* handles = area.stage()->picture()->handles();
    if (!pump(std::chrono::seconds(20), [&] { return surface->paintedFrame() > 0 && player.isReady(); })) {
        state.SkipWithError("the player showed no frame");
        return;
    }
    const QPointF centre = handles->frameShape().boundingRect().center();
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, handles->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handles, &event);
    };
    send(QEvent::MouseButtonPress, centre);
    int step = 0;
    for (auto _ : state) {
        const std::int64_t before = surface->paintedFrame();
        ++step;
        send(QEvent::MouseMove, centre + QPointF((step % 40) - 20, 0));
        if (!pump(std::chrono::seconds(5), [&] { return surface->paintedFrame() > before; })) {
            state.SkipWithError("the moved clip never showed");
            break;
        }
    }
    send(QEvent::MouseButtonRelease, centre);
    state.counters["frame_ms"] = 1000.0 / 30;
    player.teardown();
}
BENCHMARK(BM_HandleDragStepShown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
