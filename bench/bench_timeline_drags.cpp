// Clip drags on a busy timeline (500 clips on 8 tracks, 300 markers), on the main thread, in a
// 1480 × 280 timeline:
//   (a) one pointer move of a move drag: snapping against every edge and marker, the clip drawn
//       at its new place and the touched rows repainted; beside the same move with snapping off,
//       and a plain QPainter widget that repaints the same two clip rectangles (the toolkit's
//       floor);
//   (b) one pointer move of a trailing trim: snap, live edit of the project, repaint;
//   (c) the drop of a move until the player has rebuilt its item from the changed timeline.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "support/BenchApp.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineGeometry.h"
#include "ui/montage/TimelineView.h"
#include "video/MontagePlayer.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_timeline_drags";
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

// Paints what is dirty in the window now (as the window system's next frame would), rather
// than when the platform's update timer fires.
void paintNow(QWidget* widget) {
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(widget->window(), &update);
}

bool pump(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return done();
}

Clip makeClip(double start, double duration, RGBA colour, const std::string& label) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = label;
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    return clip;
}

// 500 clips of 2.5 s over 8 tracks (a main track, overlays, text, captions), 300 markers.
Project makeBusyMontage() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    project.timeline.tracks = {};
    const TrackKind kinds[] = {TrackKind::video, TrackKind::overlay, TrackKind::overlay, TrackKind::overlay,
                               TrackKind::overlay, TrackKind::text, TrackKind::text, TrackKind::caption};
    for (int t = 0; t < 8; ++t) {
        Track track;
        track.kind = kinds[t];
        track.isMain = t == 0;
        for (int i = 0; i < 500 / 8 + (t < 500 % 8 ? 1 : 0); ++i) {
            const double start = i * 2.5 + (t == 0 ? 0 : 0.37 * t);
            track.clips.push_back(makeClip(start, t == 0 ? 2.5 : 2.1, {0.2 + 0.08 * t, 0.5, 0.7, 1},
                                           "Clip " + std::to_string(t) + "." + std::to_string(i)));
        }
        project.timeline.tracks.push_back(track);
    }
    for (int m = 0; m < 300; ++m) project.timeline.markers.push_back({Uuid::random(), m * 0.53, ""});
    return project;
}

struct Shown {
    bench::BenchApp app;
    ProjectEditor* editor = nullptr;
    std::unique_ptr<TimelineView> view;

    explicit Shown(bool snapping) {
        editor = &app.open(makeBusyMontage());
        editor->setSnapping(snapping);
        view = std::make_unique<TimelineView>(*editor);
        view->resize(1480, 280);
        view->show();
        pump(std::chrono::milliseconds(200), [] { return false; });
    }
    ~Shown() { editor->getPlayer().teardown(); }
    QWidget* strip() { return view->tracksArea()->viewport(); }
    // The overlay track whose row is in sight (the fourth from the top).
    static constexpr std::size_t shownTrack = 4;
    // The middle of the second clip of that track, or a point beside its end.
    QPointF overlayClip(double endOffset = 0) {
        TimelineTracksArea& tracks = *view->tracksArea();
        const TimelineGeometry& g = tracks.timelineGeometry();
        const Clip& clip = g.timeline().tracks[shownTrack].clips[1];
        const TimelineRow* row = g.rowOfTrack(shownTrack);
        const double x = endOffset != 0 ? (clip.start + clip.duration) * g.pixelsPerSecond() + endOffset
                                        : (clip.start + clip.duration / 2) * g.pixelsPerSecond();
        return tracks.toViewport(QPointF(x, row->top + row->height / 2));
    }
    void send(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, strip()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip(), &event);
    }
};

// The peer: the same two clip rectangles (where the clip was and where it is) repainted.
class PlainStrip : public QWidget {
public:
    QRectF clip;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(10, 14, 30));
        const QPainterPath shape = makeSquircle(clip, 6);
        p.fillPath(shape, QColor(34, 211, 238, 128));
        p.setPen(QPen(Qt::white, 2));
        p.drawPath(shape);
        p.drawText(clip.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Clip"));
    }
};

// Range: 1 our move with snapping, 0 our move with snapping off, 2 the QPainter peer.
void BM_MoveDragStep(benchmark::State& state) {
    application();
    if (state.range(0) == 2) {
        PlainStrip peer;
        peer.resize(1348, 238);
        peer.show();
        pump(std::chrono::milliseconds(100), [] { return false; });
        int step = 0;
        for (auto _ : state) {
            const QRectF before = peer.clip;
            peer.clip = QRectF(200 + (++step % 40) * 7, 80, 126, 34);
            peer.update(before.united(peer.clip).toAlignedRect().adjusted(-4, -30, 4, 4));
            paintNow(&peer);
        }
        return;
    }
    Shown shown(state.range(0) == 1);
    const QPointF grip = shown.overlayClip();
    shown.send(QEvent::MouseButtonPress, grip);
    int step = 0;
    for (auto _ : state) {
        shown.send(QEvent::MouseMove, grip + QPointF(10 + (++step % 40) * 7, 0));
        paintNow(shown.strip());
    }
    // What the drag showed last, so a drag that never began cannot pass for a fast one.
    state.counters["readout"] = shown.editor->getClipReadout() ? 1 : 0;
    shown.send(QEvent::MouseButtonRelease, grip);
    state.counters["clips"] = 500;
}
BENCHMARK(BM_MoveDragStep)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Range: 1 with snapping, 0 without.
void BM_TrimDragStep(benchmark::State& state) {
    application();
    Shown shown(state.range(0) == 1);
    const Clip clip = shown.editor->getProject().timeline.tracks[Shown::shownTrack].clips[1];
    shown.editor->setSelectedClips({clip.id});
    pump(std::chrono::milliseconds(50), [] { return false; });
    const QPointF handle = shown.overlayClip(-3);
    shown.send(QEvent::MouseButtonPress, handle);
    int step = 0;
    for (auto _ : state) {
        shown.send(QEvent::MouseMove, handle + QPointF(5 + (++step % 30) * 4, 0));
        paintNow(shown.strip());
    }
    shown.send(QEvent::MouseButtonRelease, handle);
}
BENCHMARK(BM_TrimDragStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// From the release of a move to the player's item built from the changed timeline.
void BM_PlayerRebuildAfterDrop(benchmark::State& state) {
    application();
    Shown shown(true);
    MontagePlayer& player = shown.editor->getPlayer();
    player.attach(*shown.editor);
    pump(std::chrono::seconds(20), [&] { return player.builtRevision() == shown.editor->getRevision(); });
    const QPointF grip = shown.overlayClip();
    int step = 0;
    for (auto _ : state) {
        const QPointF to = grip + QPointF(++step % 2 ? 90 : 0, 0);
        shown.send(QEvent::MouseButtonPress, step % 2 ? grip : grip + QPointF(90, 0));
        shown.send(QEvent::MouseMove, to + QPointF(0, 1));
        shown.send(QEvent::MouseMove, to);
        shown.send(QEvent::MouseButtonRelease, to);
        // The player waits its fixed 0.12 s on the model's clock (moved by hand here); what
        // is timed is the work after it, to the new item.
        if (auto* clock = dynamic_cast<ManualScheduler*>(&shown.app.app().getScheduler()))
            clock->advanceSeconds(MontagePlayer::kRebuildDelay);
        if (!pump(std::chrono::seconds(5), [&] { return player.builtRevision() == shown.editor->getRevision(); })) {
            state.SkipWithError("the player never rebuilt");
            break;
        }
    }
}
BENCHMARK(BM_PlayerRebuildAfterDrop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
