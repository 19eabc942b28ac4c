// The montage's per-clip steps on a portrait frame: placing a 1080 x 1920 source at scale 0.5
// beside OpenCV's area resize and affine warp; a Gaussian blur of sigma 20 at 540 x 960 beside
// cv::GaussianBlur; a 16-sample motion blur of a 600 x 200 title on a 540 x 960 frame; and a
// zoom blur of amount 40 at 540 x 960. Every render goes into a reused float frame, as the
// compositor's does.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/ZoomBlur.h"
#include "video/RenderPlan.h"

namespace {

using namespace pelmora;

cv::Mat randomFrame(int width, int height) {
    cv::Mat m(height, width, CV_32FC4);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(1));
    std::vector<cv::Mat> channels;
    cv::split(m, channels);
    for (int k = 0; k < 3; ++k) channels[k] = channels[k].mul(channels[3]);  // premultiplied
    cv::merge(channels, m);
    return m;
}

Project portrait(bool motionBlur) {
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {1080, 1920};
    Project project = Project::create(format);
    project.timeline.motionBlur = motionBlur;
    return project;
}

void BM_PlaceSourceAtHalfScale(benchmark::State& state) {
    const cv::Mat pixels = randomFrame(1080, 1920);
    const Image source = Image::fromPixels(pixels);
    const auto plan = RenderPlan::make(portrait(false), 0.5);
    Clip clip;
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    clip.duration = 10;
    // The full-size picture shrunk to half by the clip's own scale, off the pixel grid.
    clip.keyframes = std::vector<ClipKeyframe>{
        ClipKeyframe{Uuid::random(), 0, {540.3, 960.3}, 0.5, 0, 1, std::nullopt}};
    cv::Mat out;
    for (auto _ : state) {
        const PlacedLayer placed = plan->compositeLayer(source, 0, clip, 1);
        renderPixels(placed.image, {0, 0, 540, 960}, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_PlaceSourceAtHalfScale)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerAreaResizeAndWarp(benchmark::State& state) {
    const cv::Mat pixels = randomFrame(1080, 1920);
    cv::Mat half, out(960, 540, CV_32FC4);
    const cv::Matx23d move(1, 0, 0.25, 0, 1, 0.25);  // a placement off the pixel grid
    for (auto _ : state) {
        cv::resize(pixels, half, cv::Size(540, 960), 0, 0, cv::INTER_AREA);
        cv::warpAffine(half, out, cv::Mat(move), out.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_PeerAreaResizeAndWarp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GaussianSigma20(benchmark::State& state) {
    const cv::Mat pixels = randomFrame(540, 960);
    const Image blurred = Image::fromPixels(pixels).clampedToExtent().gaussianBlurred(20);
    cv::Mat out;
    for (auto _ : state) {
        renderPixels(blurred, {0, 0, 540, 960}, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_GaussianSigma20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerGaussianSigma20(benchmark::State& state) {
    const cv::Mat pixels = randomFrame(540, 960);
    cv::Mat out;
    for (auto _ : state) {
        cv::GaussianBlur(pixels, out, cv::Size(121, 121), 20, 20, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_PeerGaussianSigma20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MotionBlurredTitle(benchmark::State& state) {
    const Image title = Image::fromPixels(randomFrame(600, 200));
    const auto plan = RenderPlan::make(portrait(true), 0.5);
    Clip clip;
    clip.layer.frame = {{0, 0}, {1200, 400}};  // 600 x 200 px at scale 0.5
    clip.duration = 10;
    // Keyframes that move 100 points (50 px) per shutter: 16 samples.
    ClipKeyframe a{Uuid::random(), 0, {540, 960}, 1, 0, 1, Curve::linear()};
    ClipKeyframe b{Uuid::random(), 10, {540 + 6000 * 10, 960}, 1, 0, 1, Curve::linear()};
    clip.keyframes = std::vector<ClipKeyframe>{a, b};
    if (plan->motionBlurSamples(clip, title, 0, 0.005, 1) != 16) {
        state.SkipWithError("not 16 samples");
        return;
    }
    cv::Mat out;
    for (auto _ : state) {
        const PlacedLayer placed = plan->compositeLayer(title, 0, clip, 0.005);
        renderPixels(placed.image, {0, 0, 540, 960}, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_MotionBlurredTitle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomBlurAmount40(benchmark::State& state) {
    const Image frame = Image::fromPixels(randomFrame(540, 960));
    const Image blurred = zoomBlurred(frame, {270, 480}, 40);
    cv::Mat out;
    for (auto _ : state) {
        renderPixels(blurred, {0, 0, 540, 960}, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_ZoomBlurAmount40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
