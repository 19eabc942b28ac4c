// The subject finder on a 1080 x 1350 photo (a portrait and a cup, sample photos Debian ships)
// cut out by SubjectSegmenter::subjectMask (the detector, when its model is in the hub's cache:
// detection plus the cut), beside the classical finder alone and OpenCV's GrabCut alone doing
// the same work:
// on the copy the segmenter works on (240 pixels on its longer side, INTER_AREA) with its two
// rounds, over the centre rectangle 4 % inside the frame, the mask brought back to the photo's
// size. The segmenter alone (SAM, the mask for the detected box) at each encoder size it may
// work at. Run it on two cores (taskset -c 0,1) and on all of them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/sam/SamNetwork.h"
#include "platform/vision/PicturePixels.h"
#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectMasker.h"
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

void subjectMaskOf(benchmark::State& state, const char* file, bool classical = false) {
    const QImage photo = photoAt1080x1350(file);
    if (photo.isNull()) {
        state.SkipWithError("the sample photo is not installed");
        return;
    }
    if (!classical && !SubjectDetector::installed()) {
        state.SkipWithError("the detector's model is not in the hub's cache");
        return;
    }
    // The models (the detector's and the segmenter's) load once per process, before the clock
    // runs.
    if (!classical) benchmark::DoNotOptimize(SubjectSegmenter::subjectMask(photo));
    for (auto _ : state) {
        const std::optional<cv::Mat> mask =
            classical ? SubjectSegmenter::classicalSubjectMask(photo) : SubjectSegmenter::subjectMask(photo);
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

void BM_ClassicalSubjectMaskPortrait1080x1350(benchmark::State& state) {
    subjectMaskOf(state, kPortraitPhoto, true);
}
BENCHMARK(BM_ClassicalSubjectMaskPortrait1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ClassicalSubjectMaskCup1080x1350(benchmark::State& state) {
    subjectMaskOf(state, kCupPhoto, true);
}
BENCHMARK(BM_ClassicalSubjectMaskCup1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The detector alone on the portrait: its share of the cut.
void BM_DetectionPortrait1080x1350(benchmark::State& state) {
    const QImage photo = photoAt1080x1350(kPortraitPhoto);
    if (photo.isNull() || !SubjectDetector::installed()) {
        state.SkipWithError("the sample photo or the detector's model is not installed");
        return;
    }
    benchmark::DoNotOptimize(SubjectDetector::detections(photo));
    for (auto _ : state) benchmark::DoNotOptimize(SubjectDetector::detections(photo));
}
BENCHMARK(BM_DetectionPortrait1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The segmenter alone on the portrait at an encoder size (the longer side, in pixels): the
// picture shrunk to it, encoded, the mask of the detector's box at 256 pixels on the longer side.
// The second argument 1 keeps the encoder's products float32 where bfloat16 would be native.
void BM_BoxMaskPortrait1080x1350(benchmark::State& state) {
    const QImage photo = photoAt1080x1350(kPortraitPhoto);
    const auto folder = ml::localModelFiles(SubjectMasker::kModelRepo, SubjectMasker::modelFiles());
    if (photo.isNull() || !folder) {
        state.SkipWithError("the sample photo or the segmenter's model is not installed");
        return;
    }
    const ml::SamNetwork network(*folder, int(state.range(0)),
                                 state.range(1) ? ml::SamProducts::float32 : ml::SamProducts::fastest);
    state.SetLabel(network.bfloat16Products() ? "bfloat16 products" : "float32 products");
    const auto found = SubjectDetector::detections(photo);
    const UnitBox box = found && !found->empty() ? found->front().box : UnitBox{0.05, 0.05, 0.9, 0.9};
    const cv::Mat bgr = PicturePixels::bgrOf(photo);
    for (auto _ : state) {
        const auto [width, height] = network.inputSize(bgr.cols, bgr.rows);
        cv::Mat rgb;
        cv::resize(bgr, rgb, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
        const ml::SamBox prompt{float(box.x * width), float(box.y * height), float((box.x + box.width) * width),
                                float((box.y + box.height) * height)};
        benchmark::DoNotOptimize(network.segment(rgb.data, rgb.cols, rgb.rows, int(rgb.step), {prompt}, 205, 256));
    }
}
BENCHMARK(BM_BoxMaskPortrait1080x1350)
    ->Args({1024, 0})->Args({640, 0})->Args({512, 0})->Args({512, 1})->Args({448, 0})->Args({384, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The segmenter's working size and GrabCut rounds.
constexpr int kWorkSide = 240;
constexpr int kRounds = 2;

// Peer: cv::grabCut alone at the segmenter's size and rounds, seeded with the rectangle 4 %
// inside the photo, from the photo's pixels to a mask of its size.
void grabCutAlone(benchmark::State& state, const char* file) {
    const QImage photo = photoAt1080x1350(file);
    if (photo.isNull()) {
        state.SkipWithError("the sample photo is not installed");
        return;
    }
    for (auto _ : state) {
        const cv::Mat bgr = PicturePixels::bgrOf(photo);
        const double k = double(kWorkSide) / std::max(bgr.cols, bgr.rows);
        cv::Mat small;
        cv::resize(bgr, small, cv::Size(int(std::lround(bgr.cols * k)), int(std::lround(bgr.rows * k))),
                   0, 0, cv::INTER_AREA);
        const int mx = int(std::lround(0.04 * small.cols)), my = int(std::lround(0.04 * small.rows));
        const cv::Rect prior(mx, my, small.cols - 2 * mx, small.rows - 2 * my);
        cv::Mat mask, background, foreground, full;
        cv::grabCut(small, mask, prior, background, foreground, kRounds, cv::GC_INIT_WITH_RECT);
        const cv::Mat found = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
        cv::resize(found, full, bgr.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(full.data);
    }
}

void BM_GrabCutAlonePortrait1080x1350(benchmark::State& state) {
    grabCutAlone(state, kPortraitPhoto);
}
BENCHMARK(BM_GrabCutAlonePortrait1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_GrabCutAloneCup1080x1350(benchmark::State& state) {
    grabCutAlone(state, kCupPhoto);
}
BENCHMARK(BM_GrabCutAloneCup1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace pelmora
