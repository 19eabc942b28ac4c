// The study sheet's rhythm bar painted for a 3-minute reference (120 shots, 360 beats, 1,800
// loudness samples, 90 hits, 20 flashes) at 856 x 64 on a 2x bitmap, beside QPainter filling
// the same number of plain rectangles without antialiasing. Run pinned to two cores:
// taskset -c 0,1 bench_study_sheet.
#include <benchmark/benchmark.h>

#include <cmath>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "study/VideoStudy.h"
#include "ui/montage/RhythmBar.h"

namespace pelmora {
namespace {

void ensureStudyBenchApplication() {
    static int argc = 1;
    static char name[] = "bench_study_sheet";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

VideoStudy threeMinuteStudy() {
    VideoStudy study;
    study.duration = 180;
    for (int i = 0; i < 120; ++i) {
        VideoStudy::Shot shot;
        shot.index = i;
        shot.start = i * 1.5;
        shot.end = (i + 1) * 1.5;
        shot.boundary = i % 6 == 5 ? "flash" : "cut";
        study.shots.push_back(shot);
    }
    for (int i = 0; i < 360; ++i) study.beats.push_back(i * 0.5);
    for (int i = 0; i < 1800; ++i) study.energy.push_back(0.5 + 0.5 * std::sin(i * 0.07));
    for (int i = 0; i < 90; ++i) study.rhythm.accents.push_back(i * 2.0);
    for (int i = 0; i < 20; ++i) study.flashes.push_back(i * 9.0 + 0.25);
    return study;
}

void BM_RhythmBarPaint(benchmark::State& state) {
    ensureStudyBenchApplication();
    const VideoStudy study = threeMinuteStudy();
    QImage image(QSize(856, 64) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        RhythmBar::draw(p, QSizeF(856, 64), study, 40);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RhythmBarPaint)->Unit(benchmark::kMillisecond);

// The peer: as many rectangles filled plainly, without a path or antialiasing.
void BM_PlainRectanglesPeer(benchmark::State& state) {
    ensureStudyBenchApplication();
    const VideoStudy study = threeMinuteStudy();
    QImage image(QSize(856, 64) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const std::size_t marks = study.shots.size() + study.beats.size() + study.rhythm.accents.size() +
                              study.flashes.size() + study.energy.size();
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        for (std::size_t i = 0; i < marks; ++i)
            p.fillRect(QRectF(double(i % 856), 0, 1, 48), QColor(255, 255, 255, 90));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainRectanglesPeer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
