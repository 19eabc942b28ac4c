/*
 * Builds filters whose output pixels depend on nearby input pixels. Most check their settings,
 * work out a reach in pixels and hand neighbourhoodFiltered a lambda that runs OpenCV on one
 * region. The input view in such a lambda lies inside a larger matrix with a margin around it,
 * which OpenCV's filters read when they look past the view's edge. The variable blur instead mixes
 * ready-made Gaussian levels through combineImages. Work matrices are thread_local, so threads
 * don't share them and their memory is reused.
 */
#include "platform/imaging/NeighbourhoodFilters.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/core/Finite.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DetailFilters.h"
#include "platform/imaging/ImageCombine.h"

namespace pelmora {
namespace {

// The whole padded region around a view with `reach` pixels on every side.
cv::Mat withMargin(const cv::Mat& view, int reach) {
    // Only the matrix header is copied, so the result shares the view's pixels. adjustROI stops at
    // the parent matrix's edges, so the view must really have `reach` pixels on every side, or the
    // callers' offsets would be wrong.
    cv::Mat full = view;
    full.adjustROI(reach, reach, reach, reach);
    return full;
}

}  // namespace

Image medianFiltered(const Image& image, int passes) {
    if (image.isEmpty()) return {};
    // The upper limit bounds the margin too, since each pass needs one more pixel on every side.
    const int n = std::clamp(passes, 1, 64);
    return neighbourhoodFiltered(image, n, image.extent(),
                                 [n](const cv::Mat& in, cv::Mat& out, const PixelRect&) {
                                     // Each pass is exact one pixel further in, so n passes over
                                     // the margin of n leave the inner region exact.
                                     thread_local cv::Mat a, b;
                                     // The passes swap their buffers and overwrite them, so they
                                     // work on a copy and leave the input alone.
                                     withMargin(in, n).copyTo(a);
                                     for (int k = 0; k < n; ++k) {
                                         cv::medianBlur(a, b, 3);
                                         std::swap(a, b);
                                     }
                                     // With n = 3 the outer three rings of the padded copy are
                                     // spoilt by its edges, and the crop at (3, 3) drops just
                                     // those.
                                     a(cv::Rect(n, n, out.cols, out.rows)).copyTo(out);
                                 });
}

Image edgesDetected(const Image& image, double intensity) {
    if (image.isEmpty() || !finite(intensity)) return {};
    // A 3 x 3 Sobel weighs one side 1 + 2 + 1, so a step from 0 to 1 gives 4; the division makes
    // that exactly `intensity`.
    const float k = float(intensity) / 4;
    return neighbourhoodFiltered(
        image, 1, image.extent(), [k](const cv::Mat& in, cv::Mat& out, const PixelRect&) {
            thread_local cv::Mat gx, gy;
            cv::Sobel(in, gx, CV_32F, 1, 0, 3);
            cv::Sobel(in, gy, CV_32F, 0, 1, 3);
            for (int y = 0; y < out.rows; ++y) {
                const float* a = gx.ptr<float>(y);
                const float* b = gy.ptr<float>(y);
                float* o = out.ptr<float>(y);
                for (int i = 0; i < 4 * out.cols; i += 4) {
                    for (int c = 0; c < 3; ++c) {
                        o[i + c] = k * std::sqrt(a[i + c] * a[i + c] + b[i + c] * b[i + c]);
                    }
                    o[i + 3] = 1;
                }
            }
        });
}

Image convolved3x3(const Image& image, const std::array<float, 9>& weights, float bias) {
    if (image.isEmpty()) return {};
    for (float w : weights) {
        if (!finite(w)) return {};
    }
    if (!finite(bias)) return {};
    cv::Mat kernel(3, 3, CV_32F);
    // filter2D doesn't flip the kernel, so weights[1] multiplies the pixel one row up in the
    // matrix.
    for (int i = 0; i < 9; ++i) kernel.at<float>(i / 3, i % 3) = weights[std::size_t(i)];
    return neighbourhoodFiltered(image, 1, image.extent(),
                                 [kernel, bias](const cv::Mat& in, cv::Mat& out, const PixelRect&) {
                                     thread_local cv::Mat conv;
                                     cv::filter2D(in, conv, CV_32F, kernel, cv::Point(-1, -1), 0);
                                     for (int y = 0; y < out.rows; ++y) {
                                         const float* c = conv.ptr<float>(y);
                                         const float* s = in.ptr<float>(y);
                                         float* o = out.ptr<float>(y);
                                         for (int i = 0; i < 4 * out.cols; i += 4) {
                                             // The bias is a colour: premultiplied by the pixel's
                                             // alpha.
                                             o[i] = c[i] + bias * s[i + 3];
                                             o[i + 1] = c[i + 1] + bias * s[i + 3];
                                             o[i + 2] = c[i + 2] + bias * s[i + 3];
                                             // The kernel ran over alpha as well; that result is
                                             // dropped and the input's alpha kept.
                                             o[i + 3] = s[i + 3];
                                         }
                                     }
                                 });
}

Image noiseReduced(const Image& image, double noiseLevel, double sharpness) {
    if (image.isEmpty() || !finite(noiseLevel) || !finite(sharpness)) return {};
    // The floor matters because bilateralFilter takes a sigma of zero or less as 1, which would
    // smooth far more than a level of 0 asks for.
    const float sigmaColor = float(std::max(6 * noiseLevel, 1e-4));
    constexpr int reach = 2;
    const Image smooth = neighbourhoodFiltered(
        image, reach, image.extent(),
        [sigmaColor](const cv::Mat& in, cv::Mat& out, const PixelRect&) {
            thread_local cv::Mat rgb, filtered;
            // bilateralFilter takes one or three channels, so alpha is left out here and taken
            // from the input again below. The margin has to be converted too: rgb is a matrix of
            // its own, in which the filter can't look past the view.
            cv::cvtColor(withMargin(in, reach), rgb, cv::COLOR_BGRA2BGR);
            cv::bilateralFilter(rgb, filtered, 2 * reach + 1, sigmaColor, 2.0);
            for (int y = 0; y < out.rows; ++y) {
                // The filtered picture still has its margin: output row 0 is row 2 there, and its
                // first pixel starts 2 x 3 = 6 floats in.
                const float* f = filtered.ptr<float>(y + reach) + 3 * reach;
                const float* s = in.ptr<float>(y);
                float* o = out.ptr<float>(y);
                for (int i = 0; i < out.cols; ++i) {
                    o[4 * i] = f[3 * i];
                    o[4 * i + 1] = f[3 * i + 1];
                    o[4 * i + 2] = f[3 * i + 2];
                    o[4 * i + 3] = s[4 * i + 3];
                }
            }
        });
    if (smooth.isEmpty() || sharpness == 0) return smooth;
    return sharpenedLuminance(smooth, sharpness, 1.0);
}

Image bokehBlurred(const Image& image, double radius, double ringAmount, double ringSize,
                   double softness) {
    if (image.isEmpty() || !finite(radius) || !finite(ringAmount) || !finite(ringSize) ||
        !finite(softness)) {
        return {};
    }
    const double r = std::min(radius, 500.0);
    // Negative radii end here too and return the input unchanged.
    if (r < 0.5) return image;
    // The soft edge reaches half the softness past the radius: 10 with softness 4 fades to nothing
    // at 12, so the kernel is 25 x 25.
    const int reach = int(std::ceil(r + std::max(softness, 0.0) / 2));
    const int size = 2 * reach + 1;
    cv::Mat kernel(size, size, CV_32F);
    const double soft = std::max(softness, 0.5);
    const double rim = std::clamp(ringSize, 0.0, 1.0) * r;
    double sum = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - reach, y - reach);
            // With r = 10 and soft = 4 the weight is 1 up to distance 8, 0.5 at 10 and 0 from 12
            // on.
            const double inside = std::clamp((r - d) / soft + 0.5, 0.0, 1.0);
            const double ring = d >= r - rim ? 1 + ringAmount : 1;
            const double w = inside * ring;
            kernel.at<float>(y, x) = float(w);
            sum += w;
        }
    }
    // Weights that sum to 1 keep flat areas at their brightness. A ringAmount below -1 can bring
    // the sum to zero or less, and the kernel then stays unscaled.
    if (sum > 0) kernel /= sum;
    return neighbourhoodFiltered(image, reach, image.extent(),
                                 [kernel](const cv::Mat& in, cv::Mat& out, const PixelRect&) {
                                     cv::filter2D(in, out, CV_32F, kernel, cv::Point(-1, -1), 0);
                                 });
}

Image maskedVariableBlurred(const Image& image, const Image& mask, double radius) {
    if (image.isEmpty() || !finite(radius)) return {};
    if (radius <= 0 || mask.isEmpty()) return image;
    // The order is relied on below: index 0 is the unblurred image, 1 to 4 the blurs at quarter
    // steps of the radius, and 5 the mask.
    std::vector<Image> levels{image};
    for (int k = 1; k <= 4; ++k) {
        const Image blurred = image.gaussianBlurred(radius * k / 4);
        if (blurred.isEmpty()) return {};
        levels.push_back(blurred);
    }
    levels.push_back(mask);
    return combineImages(
        levels, image.extent(),
        [](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* m = in[5];
            for (std::size_t i = 0; i < 4 * n; i += 4) {
                float w = kLumaR * m[i] + kLumaG * m[i + 1] + kLumaB * m[i + 2];
                w = std::clamp(w, 0.0f, 1.0f) * 4;
                // w = 2.6 mixes levels 2 and 3 with f = 0.6. At w = 4 the limit keeps l at 3 with
                // f = 1, which gives level 4; without it, l + 1 would be the mask.
                const int l = std::min(int(w), 3);
                const float f = w - float(l);
                for (int c = 0; c < 4; ++c) {
                    o[i + c] = in[l][i + c] + f * (in[l + 1][i + c] - in[l][i + c]);
                }
            }
        });
}

}  // namespace pelmora
