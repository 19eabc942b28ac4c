// The window's hot paths: from the application object to the main window's first frame
// (beside a bare Qt window, the floor of the toolkit itself), and a home screen of 60 project
// cards painted (beside the same cards drawn with plain QPainter calls and no shadows).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "app/ApplicationWindow.h"
#include "appmodel/AppModel.h"
#include "platform/ui/Motion.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Theme.h"
#include "ui/shell/NightSky.h"
#include "ui/shell/NightSkyRenderer.h"
#include "ui/shell/SharedViews.h"

#include <QBuffer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QImageReader>

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_window";
char* argv[] = {name, nullptr};

// Delivers events until the widget's window has painted once: the paint of its first frame
// reaches whichever widgets the frame uncovers (opaque children hide their parent from it), all
// in one pass.
void runUntilPainted(QWidget& widget) {
    struct Watch : QObject {
        QWidget* window = nullptr;
        bool painted = false;
        bool eventFilter(QObject* target, QEvent* event) override {
            if (event->type() == QEvent::Paint && target->isWidgetType() &&
                static_cast<QWidget*>(target)->window() == window)
                painted = true;
            return false;
        }
    } watch;
    watch.window = widget.window();
    QCoreApplication::instance()->installEventFilter(&watch);
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The paint runs inside the event the filter saw: deliver once more so it has finished.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&watch);
}

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("pelmora-bench-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("PELMORA_HOME", (path / "home").c_str(), 1);
        ::setenv("PELMORA_CLOUD_URL", "http://127.0.0.1:9", 1);
        return path;
    }();
    return folder;
}

void StartToFirstFrame(benchmark::State& state) {
    const auto folder = scratch();
    for (auto _ : state) {
        QApplication application(argc, argv);
        Theme::applyTo(application);
        UserDefaults defaults(folder / "defaults.json");
        AppSettings settings(defaults);
        AccountCenter account(settings, defaults, HttpClient::shared());
        AppModel app(defaults, &settings, &account);
        const std::unique_ptr<MainWindow> window = makeMainWindow(app);
        window->show();
        runUntilPainted(*window->rootView());
    }
}
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer: the toolkit's own floor, an application object and one plain window painted.
void BareQtWindowFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        QApplication application(argc, argv);
        QWidget window;
        window.resize(1480, 920);
        window.show();
        runUntilPainted(window);
    }
}
BENCHMARK(BareQtWindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

std::vector<ProjectSummary> sixtyProjects() {
    std::vector<ProjectSummary> projects;
    for (int i = 0; i < 60; ++i) {
        ProjectSummary summary;
        summary.id = Uuid::random();
        summary.name = "Project number " + std::to_string(i + 1) + " with a longer name";
        summary.formatName = i % 2 ? "Instagram post" : "TikTok video";
        summary.size = {1080, 1350};
        summary.workspace = i % 2 ? Workspace::design : Workspace::montage;
        projects.push_back(summary);
    }
    return projects;
}

QImage thumbnail(int i) {
    QImage picture(216, 136, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    return picture;
}

// The whole grid of 60 cards (6 columns at the window's width) painted into one picture.
void ProjectCards60(benchmark::State& state) {
    QApplication application(argc, argv);
    Theme::applyTo(application);
    ProjectGrid grid;
    const auto projects = sixtyProjects();
    grid.setProjects(projects);
    for (int i = 0; i < 60; ++i) grid.setThumbnail(projects[i].id, thumbnail(i));
    grid.resize(1480, grid.heightForWidth(1480));
    QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Theme::background());
        QPainter painter(&canvas);
        grid.paintCards(painter, canvas.rect());
    }
    state.counters["cards"] = 60;
}
BENCHMARK(ProjectCards60)->Unit(benchmark::kMillisecond);

// The peer: the same cards as rounded rectangles, pictures and two texts each, no shadow.
void ProjectCards60PlainQPainter(benchmark::State& state) {
    QApplication application(argc, argv);
    Theme::applyTo(application);
    const auto projects = sixtyProjects();
    std::vector<QImage> pictures;
    for (int i = 0; i < 60; ++i) pictures.push_back(thumbnail(i));
    ProjectGrid layout;
    layout.resize(1480, 3000);
    QImage canvas(1480, 2200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Theme::background());
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 60; ++i) {
            const QRectF card = layout.cardRect(i);
            QPainterPath shape;
            shape.addRoundedRect(card, 14, 14);
            p.fillPath(shape, Theme::panel());
            p.drawImage(QRectF(card.topLeft(), QSizeF(216, 136)), pictures[i]);
            p.setPen(Theme::textPrimary());
            p.setFont(Theme::bodyMedium());
            p.drawText(card.topLeft() + QPointF(14, 160), QString::fromStdString(projects[i].name));
            p.setPen(Theme::textSecondary());
            p.setFont(Theme::caption());
            p.drawText(card.topLeft() + QPointF(14, 180),
                       QString::fromStdString(projects[i].formatName));
        }
    }
}
BENCHMARK(ProjectCards60PlainQPainter)->Unit(benchmark::kMillisecond);

// The night sky at the window's first size, drawn afresh (no cache), at scales 1 and 2.
void NightSkyImage(benchmark::State& state) {
    QApplication application(argc, argv);
    NightSkyRenderer& renderer = NightSkyRenderer::shared();
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        auto picture = renderer.image(NightSkyRenderer::Sky{}, {1480, 920}, scale, 0, 4, true, false);
        if (!picture) state.SkipWithError("no GPU context");
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(NightSkyImage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One twinkle tick of the live sky: the stars' rectangles repainted, beside the whole window's
// repaint it replaces.
void TwinkleTick(benchmark::State& state) {
    QApplication application(argc, argv);
    NightSkyView::setAlwaysAnimate(true);
    // The sky fades in after its first build; measure it fully shown.
    Motion::setInstant(true);
    NightSkyView sky;
    sky.resize(1480, 920);
    sky.show();
    while (!sky.hasPicture()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QImage canvas(1480, 920, QImage::Format_ARGB32_Premultiplied);
    const bool whole = state.range(0) == 1;
    const QRegion region = whole ? QRegion(0, 0, 1480, 920) : sky.starRegion();
    for (auto _ : state) {
        // What a tick repaints: the widget paints the region it is given.
        sky.render(&canvas, QPoint(), region, QWidget::RenderFlags());
    }
    state.counters["stars"] = sky.starCount();
    NightSkyView::setAlwaysAnimate(false);
    Motion::setInstant(false);
}
BENCHMARK(TwinkleTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Thumbnails of camera pictures: decoded at thumbnail size, beside decoding whole and resizing.
void CameraThumbnails(benchmark::State& state) {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) row[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 255);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    photo.save(&out, "JPEG", 90);
    const bool scaled = state.range(0) == 1;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            QBuffer in(&jpeg);
            in.open(QIODevice::ReadOnly);
            QImageReader reader(&in);
            QImage thumbnail;
            if (scaled) {
                reader.setScaledSize(QSize(360, 270));
                thumbnail = reader.read();
            } else {
                thumbnail = reader.read().scaled(360, 270, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            benchmark::DoNotOptimize(thumbnail);
        }
    }
    state.counters["pictures"] = 10;
}
BENCHMARK(CameraThumbnails)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 60 asset thumbnails scrolling in a grid: main-thread time per frame (the scroll and the
// repaint it causes), beside the same pictures as QLabel pixmaps already at their shown size.
void ScrollThumbnails60(benchmark::State& state) {
    QApplication application(argc, argv);
    Theme::applyTo(application);
    const auto folder = scratch() / "thumbs";
    std::filesystem::create_directories(folder);
    UserDefaults defaults(folder / "defaults.json");
    AppSettings settings(defaults);
    AccountCenter account(settings, defaults, HttpClient::shared());
    AppModel app(defaults, &settings, &account);
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 60; ++i) {
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        const auto file = folder / ("photo-" + std::to_string(i) + ".jpg");
        photo.save(QString::fromStdString(file.string()), "JPEG", 85);
        files.push_back(file);
    }
    const auto assets = app.getLibrary().importFiles(files, AssetOrigin::imported());
    const bool ours = state.range(0) == 1;
    constexpr int side = 160, gap = 12, columns = 8;
    QScrollArea area;
    area.resize(1480, 920);
    auto* grid = new QWidget;
    grid->resize(columns * (side + gap), 8 * (side + gap));
    std::vector<AssetThumb*> thumbs;
    for (int i = 0; i < static_cast<int>(assets.size()); ++i) {
        const QRect cell((i % columns) * (side + gap), (i / columns) * (side + gap), side, side);
        if (ours) {
            auto* thumb = new AssetThumb(assets[i], ContentMode::fill, grid);
            thumb->setGeometry(cell);
            thumbs.push_back(thumb);
        } else {
            auto* label = new QLabel(grid);
            QImage picture(files[i].c_str());
            label->setPixmap(QPixmap::fromImage(
                picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
            label->setGeometry(cell);
        }
    }
    area.setWidget(grid);
    area.show();
    // Every thumbnail has its picture before the measuring starts.
    while (std::any_of(thumbs.begin(), thumbs.end(), [](AssetThumb* t) { return !t->hasImage(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QScrollBar* bar = area.verticalScrollBar();
    int step = 8;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
        bar->setValue(bar->value() + step);
        QCoreApplication::processEvents();
    }
    state.counters["thumbnails"] = static_cast<double>(assets.size());
}
BENCHMARK(ScrollThumbnails60)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
    return 0;
}
