// The timeline's painting, on the main thread, in a 1480 × 280 timeline:
//   (a) a full repaint of 500 clips on 8 tracks whose filmstrips and waveforms are loaded
//       (from the clips' kept faces, and with no face kept: the straight paint), beside a plain widget that draws the same rounded rectangles, pictures and
//       names with QPainter: the floor of the toolkit;
//   (b) a scroll step and a zoom step, each with its repaint, beside the same plain widget;
//   (c) a playhead tick while playing: the editor's playhead moves a frame and the strip
//       repaints what changed;
//   (d) a one-hour timeline painted at 8 and at 400 points a second;
//   (e) a drag on the ruler until the preview shows the new frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/ui/Squircle.h"
#include "state/MediaLibrary.h"
#include "support/BenchApp.h"
#include "ui/kit/Theme.h"
#include "ui/montage/ClipFaceCache.h"
#include "ui/montage/ClipView.h"
#include "ui/montage/FilmstripView.h"
#include "ui/montage/PlayerSurface.h"
#include "ui/montage/PreviewArea.h"
#include "ui/montage/TimelineGeometry.h"
#include "ui/montage/TimelineView.h"
#include "video/MontagePlayer.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_timeline";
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

std::filesystem::path scratch(const std::string& file) {
    return std::filesystem::temp_directory_path() / ("pelmora-bench-timeline-" + file);
}

// A 60 s tone as 16-bit mono PCM.
std::filesystem::path writeTone() {
    const auto path = scratch("tone.wav");
    const int rate = 22050, seconds = 60, samples = rate * seconds;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double envelope = 0.5 + 0.5 * std::sin(i * 2 * M_PI / rate * 0.5);
        u16(std::uint16_t(std::int16_t(12000 * envelope * std::sin(i * 2 * M_PI * 440 / rate))));
    }
    return path;
}

std::filesystem::path writePicture() {
    const auto path = scratch("picture.png");
    QImage picture(320, 180, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 320, 180);
    g.setColorAt(0, QColor(250, 140, 20));
    g.setColorAt(1, QColor(40, 90, 240));
    p.fillRect(picture.rect(), g);
    p.end();
    picture.save(QString::fromStdString(path.string()));
    return path;
}

struct Media {
    Asset picture, tone;
};

Media importMedia(bench::BenchApp& app) {
    Media media;
    media.picture = app.app().getLibrary().importFiles({writePicture()}, AssetOrigin::imported()).at(0);
    media.tone = app.app().getLibrary().importFiles({writeTone()}, AssetOrigin::imported()).at(0);
    return media;
}

Clip makeClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    return clip;
}

// `count` clips of `length` seconds over 8 tracks: pictures on the main and three overlay
// tracks, sounds on two audio tracks, titles and captions on the rest.
Project makeMontage(const Media& media, int count, double length) {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    const TrackKind kinds[] = {TrackKind::video,   TrackKind::overlay, TrackKind::overlay,
                               TrackKind::overlay, TrackKind::audio,   TrackKind::audio,
                               TrackKind::text,    TrackKind::caption};
    project.timeline.tracks = {};
    for (int t = 0; t < 8; ++t) {
        Track track;
        track.kind = kinds[t];
        track.isMain = t == 0;
        project.timeline.tracks.push_back(track);
    }
    const int perTrack = count / 8;
    for (int t = 0; t < 8; ++t) {
        Track& track = project.timeline.tracks.mutableAt(t);
        for (int i = 0; i < perTrack + (t < count % 8 ? 1 : 0); ++i) {
            const double start = i * length + (t == 0 ? 0 : 0.3 * t);
            const std::string label = "Clip " + std::to_string(t) + "." + std::to_string(i);
            switch (kinds[t]) {
                case TrackKind::audio:
                    track.clips.push_back(makeClip(LayerContent::audio({media.tone.id}), start, length * 0.9, label));
                    break;
                case TrackKind::text: {
                    TextContent words;
                    words.text = "Title " + std::to_string(i);
                    track.clips.push_back(makeClip(LayerContent::text(words), start, length * 0.9, label));
                    break;
                }
                case TrackKind::caption: {
                    CaptionContent words;
                    words.words = {{"every", 0, 0.5, {}}, {"word", 0.5, 1, {}}};
                    track.clips.push_back(makeClip(LayerContent::caption(words), start, length * 0.9, label));
                    break;
                }
                default: {
                    Clip clip = makeClip(LayerContent::image({media.picture.id}), start,
                                         t == 0 ? length : length * 0.9, label);
                    if (i % 3 == 1) clip.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0.3}};
                    if (i % 4 == 2) clip.motionIn = MotionPreset::fade;
                    track.clips.push_back(clip);
                }
            }
        }
    }
    return project;
}

// The timeline shown at 1480 × 280 with every clip's strips loaded.
struct Shown {
    bench::BenchApp app;
    Media media;
    ProjectEditor* editor = nullptr;
    std::unique_ptr<TimelineView> view;

    Shown(int count, double length, double pps) {
        media = importMedia(app);
        editor = &app.open(makeMontage(media, count, length));
        editor->setPixelsPerSecond(pps);
        view = std::make_unique<TimelineView>(*editor);
        view->resize(1480, 280);
        view->show();
        pump(std::chrono::milliseconds(200), [] { return false; });
    }
    ~Shown() { editor->getPlayer().teardown(); }

    TimelineTracksArea& tracks() { return *view->tracksArea(); }
    // Waits until the clips in sight show their pictures and waveforms.
    bool loadVisible() {
        return pump(std::chrono::seconds(60), [&] {
            const TimelineGeometry& g = tracks().timelineGeometry();
            const QPointF corner = tracks().toTimeline(
                QPointF(tracks().viewport()->width(), tracks().viewport()->height()));
            const double right = corner.x();
            for (const TimelineRow& row : g.rows()) {
                if (row.top > corner.y()) continue;  // rows out of sight load nothing
                for (const Clip& clip : g.timeline().tracks[row.index].clips) {
                    if (!clip.layer.content.is<LayerContent::Image>()) continue;
                    if (clip.start * g.pixelsPerSecond() > right) continue;
                    if ((clip.start + clip.duration) * g.pixelsPerSecond() < corner.x() - tracks().viewport()->width())
                        continue;
                    const ClipView* v = tracks().clipView(clip.id);
                    if (!v || v->filmstrip().frames().empty()) return false;
                }
            }
            return true;
        });
    }
    void repaint() { tracks().viewport()->repaint(); }
};

// The peer: the same rectangles, pictures and names drawn straight with QPainter.
class PlainTimeline : public QWidget {
public:
    std::vector<std::pair<QRectF, QColor>> clips;
    QImage picture;
    double offset = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        p.fillRect(QRectF(0, 0, width(), 26), QColor(4, 6, 17, 150));
        for (const auto& [box, colour] : clips) {
            const QRectF r = box.translated(-offset, 0);
            if (r.right() < 0 || r.left() > width()) continue;
            const QPainterPath shape = makeSquircle(r, 6);
            p.save();
            p.setClipPath(shape);
            p.fillRect(r, colour);
            for (double x = r.left(); x < r.right(); x += 36)
                p.drawImage(QRectF(x, r.top(), 36, r.height()), picture);
            p.restore();
            p.setPen(QPen(colour, 1));
            p.drawPath(shape);
            p.setPen(Qt::white);
            p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Clip"));
        }
        p.fillRect(QRectF(300, 0, 1.5, height()), Qt::white);
    }
};

std::unique_ptr<PlainTimeline> makePeer(const Shown& shown) {
    auto peer = std::make_unique<PlainTimeline>();
    const TimelineGeometry g(shown.editor->getProject().timeline, shown.editor->getPixelsPerSecond());
    for (const TimelineRow& row : g.rows()) {
        const Track& track = g.timeline().tracks[row.index];
        for (const Clip& clip : track.clips) {
            if (const auto r = g.clipRect(clip, row)) peer->clips.emplace_back(*r, getTrackColor(track.kind));
        }
    }
    peer->picture = QImage(QString::fromStdString(scratch("picture.png").string())).scaled(64, 36);
    peer->resize(1480 - 132, 238);
    peer->show();
    pump(std::chrono::milliseconds(100), [] { return false; });
    return peer;
}

// Range 1: ours from the kept faces; 2: ours straight, no face kept; 0: the peer.
void BM_FullRepaint500Clips(benchmark::State& state) {
    application();
    const bool ours = state.range(0) != 0;
    Shown shown(500, 2.5, 60);
    if (!shown.loadVisible()) state.SkipWithError("the strips never loaded");
    std::unique_ptr<PlainTimeline> peer = ours ? nullptr : makePeer(shown);
    ClipFaceCache::setEnabled(state.range(0) != 2);
    for (auto _ : state) {
        if (ours) shown.repaint();
        else peer->repaint();
    }
    ClipFaceCache::setEnabled(true);
}
BENCHMARK(BM_FullRepaint500Clips)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// One step of scrolling (range 1) or zooming (range 2), with its repaint; 0 is the peer
// scrolling.
void BM_ScrollOrZoomStep(benchmark::State& state) {
    application();
    Shown shown(500, 2.5, 60);
    shown.loadVisible();
    std::unique_ptr<PlainTimeline> peer = state.range(0) == 0 ? makePeer(shown) : nullptr;
    QScrollBar* bar = shown.tracks().horizontalScrollBar();
    int step = 0;
    for (auto _ : state) {
        ++step;
        switch (state.range(0)) {
            case 0:
                peer->offset = (step % 20) * 40;
                peer->repaint();
                break;
            case 1:
                bar->setValue((step % 20) * 40);
                shown.repaint();
                break;
            default:
                shown.editor->setPixelsPerSecond(step % 2 ? 66 : 60);
                shown.repaint();
                break;
        }
    }
}
BENCHMARK(BM_ScrollOrZoomStep)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// The main thread's share of a tick: the playhead moves a frame; the strips of the old and
// the new playhead are painted.
void BM_PlayheadTick(benchmark::State& state) {
    application();
    Shown shown(500, 2.5, 60);
    shown.loadVisible();
    double time = 1;
    for (auto _ : state) {
        time = time > 20 ? 1 : time + 1.0 / 30;
        shown.editor->setPlayhead(time);
        QCoreApplication::sendPostedEvents();
        shown.tracks().viewport()->repaint(shown.tracks().viewport()->visibleRegion());
    }
}
BENCHMARK(BM_PlayheadTick)->Unit(benchmark::kMillisecond);

// Only the tick's region, as the window system paints it after the update.
void BM_PlayheadTickRegion(benchmark::State& state) {
    application();
    Shown shown(500, 2.5, 60);
    shown.loadVisible();
    QWidget* strip = shown.tracks().viewport();
    double time = 1;
    for (auto _ : state) {
        const double before = time;
        time = time > 20 ? 1 : time + 1.0 / 30;
        shown.editor->setPlayhead(time);
        QRegion exposed;
        for (const double t : {before, time})
            exposed += QRect(int(t * 60) - 14, 0, 28, strip->height());
        strip->repaint(exposed);
    }
}
BENCHMARK(BM_PlayheadTickRegion)->Unit(benchmark::kMillisecond);

// A one-hour montage of one-minute clips, painted whole at 8 and at 400 points a second.
void BM_HourTimeline(benchmark::State& state) {
    application();
    Shown shown(480, 60, double(state.range(0)));
    shown.tracks().horizontalScrollBar()->setValue(shown.tracks().horizontalScrollBar()->maximum() / 2);
    shown.loadVisible();
    for (auto _ : state) shown.repaint();
    state.counters["pps"] = double(state.range(0));
}
BENCHMARK(BM_HourTimeline)->Arg(8)->Arg(400)->Unit(benchmark::kMillisecond);

// A press and a move on the ruler until the preview has painted the frame at the new time.
void BM_RulerDragShownInPreview(benchmark::State& state) {
    application();
    Shown shown(40, 2.5, 60);
    ProjectEditor& editor = *shown.editor;
    PreviewArea area(editor);
    area.resize(760, 700);
    area.show();
    MontagePlayer& player = editor.getPlayer();
    player.attach(editor);
    PlayerSurface* surface = area.stage()->picture()->surface();
    if (!pump(std::chrono::seconds(20), [&] { return surface->paintedFrame() > 0 && player.isReady(); })) {
        state.SkipWithError("the player showed no frame");
        return;
    }
    QWidget* strip = shown.tracks().viewport();
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, strip->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(40, 10));
    int step = 0;
    for (auto _ : state) {
        const std::int64_t before = surface->paintedFrame();
        ++step;
        send(QEvent::MouseMove, QPointF(100 + (step % 20) * 37, 10));
        if (!pump(std::chrono::seconds(5), [&] { return surface->paintedFrame() > before; })) {
            state.SkipWithError("the new frame never showed");
            break;
        }
    }
    send(QEvent::MouseButtonRelease, QPointF(100, 10));
}
BENCHMARK(BM_RulerDragShownInPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
