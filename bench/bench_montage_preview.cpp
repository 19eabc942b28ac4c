// The montage preview's hot paths, on the main thread:
//   (a) one frame of a 720 x 1280 montage shown at once by the preview (with its handles and
//       marks layers over the picture) and by the full preview, beside two plain widgets that
//       draw the same picture into the same places with QPainter: the floor of the toolkit;
//   (b) one step of a handle drag on a 1080 x 1920 montage until the moved clip shows: the live
//       edit, the player's restyle, the compositor's new frame and its paint;
//   (c) the same step driven through the editor, with the player told of the drag (the clip
//       drawn over the kept rest of the frame) beside the full composition of every frame,
//       on the montage of (b) and on a 1080 x 1920 film with a title and a badge above it.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>

#include "storage/AssetFiles.h"
#include "support/BenchApp.h"
#include "ui/kit/Theme.h"
#include "ui/montage/FullPreview.h"
#include "ui/montage/PlayerSurface.h"
#include "ui/montage/PreviewArea.h"
#include "ui/montage/PreviewHandles.h"
#include "video/MontagePlayer.h"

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

// 2 s of a 1080 x 1920 colour chart at 30 fps (H.264, a key frame a second), made once.
const std::filesystem::path& portraitFilm() {
    static const std::filesystem::path made = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "pelmora-bench-film-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        const fs::path out = fs::path(pattern) / "portrait.mp4";
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30 -t 2 "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(portraitFilm().parent_path(), ignored);
        });
        return out;
    }();
    return made;
}

// The film on the main track, a title over it and a badge above the title.
Project makeFilmMontage() {
    Asset asset = Asset::make(AssetKind::video, "Portrait", "portrait.mp4");
    asset.duration = 2;
    const auto url = AssetFiles::makeAssetURL(asset);
    if (!url) throw std::runtime_error("no asset folder");
    std::filesystem::create_directories(url->parent_path());
    std::filesystem::copy_file(portraitFilm(), *url,
                               std::filesystem::copy_options::overwrite_existing);
    AssetFiles::shared().replace({asset});
    Project project = makeMontage({1080, 1920});
    Clip film;
    film.duration = 2;
    film.layer.content = LayerContent::video(MediaContent{asset.id});
    film.layer.frame = {{0, 0}, {1080, 1920}};
    project.timeline.tracks.mutableAt(0).clips = {film};
    Clip badge;
    badge.duration = 2;
    badge.layer.content = LayerContent::color(Fill::color({0.1, 0.8, 0.3, 1}));
    badge.layer.frame = {{300, 700}, {480, 240}};
    badge.layer.opacity = 0.7;
    Track badges;
    badges.kind = TrackKind::text;
    badges.clips = {badge};
    project.timeline.tracks.push_back(badges);
    return project;
}

// Arg 0: 1 with the player told of the drag (ours), 0 composing every frame in full (the
// full path). Arg 1: 0 the montage of the handle drag, 1 the film with a badge over the title.
void BM_ClipDragStepShown(benchmark::State& state) {
    application();
    const bool ours = state.range(0) == 1;
    bench::BenchApp app;
    ProjectEditor& editor =
        app.open(state.range(1) == 1 ? makeFilmMontage() : makeMontage({1080, 1920}));
    const Clip title = editor.getProject().timeline.tracks[1].clips[0];
    editor.setSelectedClips({title.id});
    editor.setPlayhead(1);
    PreviewArea area(editor);
    area.resize(760, 900);
    area.show();
    MontagePlayer& player = editor.getPlayer();
    player.attach(editor);
    PlayerSurface* surface = area.stage()->picture()->surface();
    if (!pump(std::chrono::seconds(20), [&] { return surface->paintedFrame() > 0 && player.isReady(); })) {
        state.SkipWithError("the player showed no frame");
        return;
    }
    editor.beginGesture("Move");
    if (ours) player.beginClipDrag(title.id);
    const Point origin = title.layer.frame.origin;
    int step = 0;
    for (auto _ : state) {
        const std::int64_t before = surface->paintedFrame();
        ++step;
        const double dx = (step % 40) - 20;
        editor.updateClipAtPlayheadLive(title.id, [origin, dx](Layer& layer) {
            layer.frame.origin = {origin.x + dx, origin.y};
        });
        if (!pump(std::chrono::seconds(5), [&] { return surface->paintedFrame() > before; })) {
            state.SkipWithError("the moved clip never showed");
            break;
        }
    }
    if (ours) player.endClipDrag();
    editor.endGesture();
    state.counters["frame_ms"] = 1000.0 / 30;
    player.teardown();
}
BENCHMARK(BM_ClipDragStepShown)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
