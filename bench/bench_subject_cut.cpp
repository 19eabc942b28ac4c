// The subject finder on a 1080 x 1350 photo (a portrait and a cup, sample photos Debian ships)
// cut out by SubjectSegmenter::subjectMask, beside OpenCV's GrabCut alone, five rounds, over
// the same centre rectangle (4 % inside the frame) at the photo's full size. Run it on two
// cores (taskset -c 0,1) and on all of them. GrabCut alone at this size takes tens of seconds:
// one iteration.

#include <benchmark/benchmark.h>

#include <cmath>

#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/PicturePixels.h"
#include "platform/vision/SubjectSegmenter.h"

namespace pelmora {
namespace {

constexpr const char* kPortraitPhoto = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";
constexpr const char* kCupPhoto = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";

QImage photoAt1080x1350(const char* file) {
    QImage read(QString::fromUtf8(file));
    if (read.isNull()) return {};
    return read.scaled(1080, 1350, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void subjectMaskOf(benchmark::State& state, const char* file) {
    const QImage photo = photoAt1080x1350(file);
    if (photo.isNull()) {
        state.SkipWithError("the sample photo is not installed");
        return;
    }
    for (auto _ : state) {
        const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(photo);
        if (!mask || mask->empty()) state.SkipWithError("no subject");
        benchmark::DoNotOptimize(mask);
    }
}

void BM_SubjectMaskPortrait1080x1350(benchmark::State& state) {
    subjectMaskOf(state, kPortraitPhoto);
}
BENCHMARK(BM_SubjectMaskPortrait1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SubjectMaskCup1080x1350(benchmark::State& state) {
    subjectMaskOf(state, kCupPhoto);
}
BENCHMARK(BM_SubjectMaskCup1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Peer: cv::grabCut alone, five rounds, seeded with the rectangle 4 % inside the photo.
void grabCutAlone(benchmark::State& state, const char* file) {
    const QImage photo = photoAt1080x1350(file);
    if (photo.isNull()) {
        state.SkipWithError("the sample photo is not installed");
        return;
    }
    const cv::Mat bgr = PicturePixels::bgrOf(photo);
    const int mx = int(std::lround(0.04 * bgr.cols)), my = int(std::lround(0.04 * bgr.rows));
    const cv::Rect prior(mx, my, bgr.cols - 2 * mx, bgr.rows - 2 * my);
    for (auto _ : state) {
        cv::Mat mask, background, foreground;
        cv::grabCut(bgr, mask, prior, background, foreground, 5, cv::GC_INIT_WITH_RECT);
        benchmark::DoNotOptimize(mask);
    }
}

void BM_GrabCutAlonePortrait1080x1350(benchmark::State& state) {
    grabCutAlone(state, kPortraitPhoto);
}
BENCHMARK(BM_GrabCutAlonePortrait1080x1350)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GrabCutAloneCup1080x1350(benchmark::State& state) {
    grabCutAlone(state, kCupPhoto);
}
BENCHMARK(BM_GrabCutAloneCup1080x1350)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace pelmora
