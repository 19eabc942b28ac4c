#pragma once
// A portrait video frame (1080 x 1920 float pixels, opaque, smooth like a picture rather than
// pure noise) and the loop that renders an image of it, shared by the imaging benchmarks.

#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora::bench {

constexpr int kPortraitWidth = 1080;
constexpr int kPortraitHeight = 1920;
inline const PixelRect kPortraitFrame{0, 0, kPortraitWidth, kPortraitHeight};

inline const cv::Mat& portraitFrame() {
    static const cv::Mat m = [] {
        cv::Mat f(kPortraitHeight, kPortraitWidth, CV_32FC4);
        cv::Mat small(kPortraitHeight / 8, kPortraitWidth / 8, CV_32FC4);
        cv::randu(small, cv::Scalar::all(0), cv::Scalar::all(1));
        cv::resize(small, f, f.size(), 0, 0, cv::INTER_CUBIC);
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        ch[3] = cv::Mat::ones(f.size(), CV_32F);
        cv::merge(ch, f);
        return f;
    }();
    return m;
}

inline Image portraitImage() {
    return Image::fromPixels(portraitFrame());
}

// Renders the image over the whole frame each iteration, after one warm render (buffers pooled,
// tables built).
inline void renderLoop(benchmark::State& state, const Image& image) {
    cv::Mat out;
    renderPixels(image, kPortraitFrame, out);
    for (auto _ : state) {
        if (!renderPixels(image, kPortraitFrame, out)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace pelmora::bench
