#pragma once
// Small pictures and pixel reads for the colour and filter tests.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora::testing {

// An opaque w x h picture of one straight colour.
inline Image flat(float r, float g, float b, int w = 4, int h = 4, float a = 1) {
    return Image::constant({r, g, b, a}).cropped(ImageRect::make(0, 0, w, h));
}

// Premultiplied pixels of the image's extent, top row first.
inline cv::Mat pixelsOf(const Image& image) {
    cv::Mat out;
    const auto rect = coveringPixels(image.extent());
    EXPECT_TRUE(rect.has_value());
    if (rect) {
        EXPECT_TRUE(renderPixels(image, *rect, out));
    }
    return out;
}

inline cv::Vec4f pixelAt(const Image& image, std::int64_t x = 0, std::int64_t y = 0) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, {x, y, 1, 1}, out));
    return out.empty() ? cv::Vec4f() : out.at<cv::Vec4f>(0, 0);
}

// A picture whose pixels are given (straight r, g, b, a rows of floats, top row first).
inline Image fromRows(int w, int h, const std::vector<float>& straight) {
    cv::Mat m(h, w, CV_32FC4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float* p = &straight[4 * (std::size_t(y) * w + x)];
            m.at<cv::Vec4f>(y, x) = {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
        }
    }
    return Image::fromPixels(m);
}

// A deterministic colourful w x h opaque picture with a soft diagonal and stripes.
inline Image testPicture(int w, int h, float alphaHole = 1) {
    cv::Mat m(h, w, CV_32FC4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float r = float(x) / float(std::max(w - 1, 1));
            const float g = float(y) / float(std::max(h - 1, 1));
            const float b = ((x / 3 + y / 5) % 2) ? 0.8f : 0.2f;
            const bool hole = x < w / 4 && y < h / 4;
            const float a = hole ? alphaHole : 1;
            m.at<cv::Vec4f>(y, x) = {r * a, g * a, b * a, a};
        }
    }
    return Image::fromPixels(m);
}

inline void expectColor(const cv::Vec4f& got, const cv::Vec4f& want, float tolerance,
                        const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " channel " << k;
}

}  // namespace pelmora::testing
