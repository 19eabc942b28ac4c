/*
 * Redraws a picture from samples taken at grid points: jittered seeds in two filters, rotated
 * screen cells in the third. The three public functions check and clamp their settings, work out
 * how far from a pixel a sample can lie, and hand that reach with a kernel to
 * neighbourhoodFiltered. The kernels share no mutable state and compute from absolute image
 * coordinates, so separately rendered rectangles agree where they meet. Within a kernel a pixel
 * centre picks its sample point, Sampler reads the colour there, and an opaque pixel is written.
 */
#include "platform/imaging/StylizeFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <opencv2/core.hpp>

#include "platform/core/Finite.h"
#include "platform/imaging/ImageCombine.h"

namespace pelmora {
namespace {

// A number in [0, 1) from a grid cell and a stream (splitmix64 of the three).
double cellNoise(std::int64_t i, std::int64_t j, std::uint64_t stream) {
    // A pure function of its arguments: a pixel finds the same seed whichever rectangle is being
    // rendered. Negative cells wrap to unsigned, which is well defined. Changing a constant or a
    // stream number moves the seeds and so alters the pictures.
    std::uint64_t z = std::uint64_t(i) * 0x9E3779B97F4A7C15ull ^
                      (std::uint64_t(j) + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull ^ stream;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift leaves 53 bits, which a double holds exactly, so the result can reach 1 - 2^-53
    // but not 1.
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

// Reads straight colour at image point (x, y) from the padded input around `rect`.
struct Sampler {
    cv::Mat full;            // the input over rect grown by reach, top row first
    std::int64_t left, top;  // image x of column 0; image y of row 0 (its pixel's lower edge)

    // The view must have `reach` pixels of its parent matrix on all four sides: adjustROI stops at
    // the parent's edge, and left and top would then no longer match column 0 and row 0. Only this
    // header grows; the pixels stay shared with the view.
    Sampler(const cv::Mat& view, const PixelRect& rect, int reach) : full(view) {
        full.adjustROI(reach, reach, reach, reach);
        left = rect.x - reach;
        top = rect.maxY() + reach - 1;
    }
    void straight(double x, double y, float* rgb) const {
        const int col = std::clamp(int(std::floor(x) - double(left)), 0, full.cols - 1);
        // Rows run down while y runs up. With rect.maxY() 10 and reach 5, top is 14, so y = 9.5
        // gives row 14 - 9 = 5, the first row of rect itself.
        const int row = std::clamp(int(double(top) - std::floor(y)), 0, full.rows - 1);
        const float* p = full.ptr<float>(row) + 4 * col;
        // Undoes the premultiplied alpha. A fully transparent pixel has no colour to recover and
        // reads as black.
        const float k = p[3] > 0 ? 1 / p[3] : 0;
        rgb[0] = p[0] * k;
        rgb[1] = p[1] * k;
        rgb[2] = p[2] * k;
    }
};

// The seed nearest to (x, y) among the 3 x 3 cells of spacing S around it; a cell's seed
// sits at c + (cell + offset(i, j)) * S. Returns the squared distance and the seed.
struct Seed {
    double distance2 = 1e300, x = 0, y = 0;
};
template <class Offset>
Seed nearestSeed(double x, double y, ImagePoint c, double S, Offset offset) {
    const auto ci = std::int64_t(std::floor((x - c.x) / S));
    const auto cj = std::int64_t(std::floor((y - c.y) / S));
    Seed best{1e300, x, y};
    for (std::int64_t j = cj - 1; j <= cj + 1; ++j) {
        for (std::int64_t i = ci - 1; i <= ci + 1; ++i) {
            const auto [ox, oy] = offset(i, j);
            const double sx = c.x + (double(i) + ox) * S;
            const double sy = c.y + (double(j) + oy) * S;
            const double d = (sx - x) * (sx - x) + (sy - y) * (sy - y);
            // Squared distances suffice for comparing; on a tie the seed met first stays.
            if (d < best.distance2) best = {d, sx, sy};
        }
    }
    return best;
}

}  // namespace

Image crystallized(const Image& image, double radius, ImagePoint c) {
    // This has to precede the clamp, which lets a NaN through to the integer conversion of the
    // reach.
    if (image.isEmpty() || !finite(radius) || !finite(c.x) || !finite(c.y)) return {};
    const double R = std::clamp(radius, 1.0, 1000.0);
    // The pixel's own cell holds a seed less than sqrt(2) x R away, so the chosen one is no
    // farther. With R = 10 that is under 14.2 pixels, against a reach of 30.
    const int reach = int(std::ceil(2.9 * R)) + 1;
    return neighbourhoodFiltered(
        image, reach, image.extent(), [=](const cv::Mat& in, cv::Mat& out, const PixelRect& rect) {
            const Sampler sampler(in, rect, reach);
            for (int row = 0; row < out.rows; ++row) {
                float* o = out.ptr<float>(row);
                const double y = double(rect.maxY() - 1 - row) + 0.5;
                for (int col = 0; col < out.cols; ++col, o += 4) {
                    const double x = double(rect.x + col) + 0.5;
                    const Seed seed = nearestSeed(x, y, c, R, [](std::int64_t i, std::int64_t j) {
                        return std::pair{cellNoise(i, j, 1), cellNoise(i, j, 2)};
                    });
                    sampler.straight(seed.x, seed.y, o);
                    o[3] = 1;
                }
            }
        });
}

Image pointillized(const Image& image, double radius, ImagePoint c) {
    if (image.isEmpty() || !finite(radius) || !finite(c.x) || !finite(c.y)) return {};
    const double R = std::clamp(radius, 1.0, 1000.0);
    const double S = 2 * R;  // grid spacing
    const int reach = int(std::ceil(1.5 * S + R)) + 1;
    return neighbourhoodFiltered(
        image, reach, image.extent(), [=](const cv::Mat& in, cv::Mat& out, const PixelRect& rect) {
            const Sampler sampler(in, rect, reach);
            for (int row = 0; row < out.rows; ++row) {
                float* o = out.ptr<float>(row);
                const double y = double(rect.maxY() - 1 - row) + 0.5;
                for (int col = 0; col < out.cols; ++col, o += 4) {
                    const double x = double(rect.x + col) + 0.5;
                    const Seed seed = nearestSeed(x, y, c, S, [](std::int64_t i, std::int64_t j) {
                        // Keeps seeds in the middle half of their cells. A pixel's own seed is
                        // then at most 0.75 x sqrt(2), about 1.07 spacings away, and one two cells
                        // off at least 1.25, so the 3 x 3 search finds the true nearest.
                        return std::pair{0.25 + 0.5 * cellNoise(i, j, 3),
                                         0.25 + 0.5 * cellNoise(i, j, 4)};
                    });
                    float dot[3];
                    sampler.straight(seed.x, seed.y, dot);
                    // With R = 10 the cover is 1 up to distance 9.5, 0.5 at 10 and 0 from 10.5.
                    const float cover =
                        float(std::clamp(R - std::sqrt(seed.distance2) + 0.5, 0.0, 1.0));
                    for (int k = 0; k < 3; ++k) o[k] = 1 + cover * (dot[k] - 1);
                    o[3] = 1;
                }
            }
        });
}

Image cmykHalftoned(const Image& image, double width, double angle, ImagePoint c,
                    double sharpness) {
    if (image.isEmpty() || !finite(width) || !finite(angle) || !finite(c.x) || !finite(c.y) ||
        !finite(sharpness)) {
        return {};
    }
    const double w = std::clamp(width, 1.0, 2000.0);
    // The added half pixel also keeps the divisor of the cover above zero at full sharpness. Width
    // 10 and sharpness 0.5 give 3.
    const double soft = (1 - std::clamp(sharpness, 0.0, 1.0)) * w / 2 + 0.5;
    constexpr double deg = M_PI / 180;
    // The order matters: inks 0 to 2 index the red, green and blue they absorb, and ink 3 is
    // black.
    const std::array<double, 4> angles{angle + 15 * deg, angle + 75 * deg, angle, angle + 45 * deg};
    // A cell centre is at most w / sqrt(2), about 0.71 w, from a pixel of its cell at whatever
    // angle.
    const int reach = int(std::ceil(w)) + 1;
    return neighbourhoodFiltered(
        image, reach, image.extent(), [=](const cv::Mat& in, cv::Mat& out, const PixelRect& rect) {
            const Sampler sampler(in, rect, reach);
            for (int row = 0; row < out.rows; ++row) {
                float* o = out.ptr<float>(row);
                const double y = double(rect.maxY() - 1 - row) + 0.5;
                for (int col = 0; col < out.cols; ++col, o += 4) {
                    const double x = double(rect.x + col) + 0.5;
                    double paper[3] = {1, 1, 1};
                    for (int ink = 0; ink < 4; ++ink) {
                        const double cs = std::cos(angles[ink]), sn = std::sin(angles[ink]);
                        // Into the screen's frame, to the cell centre, and back.
                        const double u = cs * (x - c.x) + sn * (y - c.y);
                        const double v = -sn * (x - c.x) + cs * (y - c.y);
                        const double cu = (std::floor(u / w) + 0.5) * w;
                        const double cv = (std::floor(v / w) + 0.5) * w;
                        float rgb[3];
                        // Pixels of one cell read the same point, so they agree on the dot's size.
                        sampler.straight(c.x + cs * cu - sn * cv, c.y + sn * cu + cs * cv, rgb);
                        const double r = std::clamp<double>(rgb[0], 0, 1);
                        const double g = std::clamp<double>(rgb[1], 0, 1);
                        const double b = std::clamp<double>(rgb[2], 0, 1);
                        const double k = 1 - std::max({r, g, b});
                        double amount = k;
                        if (ink < 3) {
                            const double ch = ink == 0 ? r : (ink == 1 ? g : b);
                            // For (0.8, 0.5, 0.2), k is 0.2 and the amounts are 0, 0.375 and 0.75.
                            // Pure black would divide by zero; the black ink alone carries it.
                            amount = k < 1 ? (1 - ch - k) / (1 - k) : 0;
                        }
                        // Without this a zero amount would still give cover 0.5 at the cell
                        // centre, leaving a speck.
                        if (!(amount > 0)) continue;  // no ink, no dot
                        // Makes the circle's area amount x w x w: half ink at width 10 gives a
                        // radius of about 3.99.
                        const double rho = w * std::sqrt(amount / M_PI);
                        const double dist = std::hypot(u - cu, v - cv);
                        const double cover = std::clamp((rho - dist) / soft + 0.5, 0.0, 1.0);
                        if (ink == 3) {
                            for (double& p : paper) p *= 1 - cover;
                        } else {
                            paper[ink] *= 1 - cover;
                        }
                    }
                    for (int k = 0; k < 3; ++k) o[k] = float(paper[k]);
                    o[3] = 1;
                }
            }
        });
}

}  // namespace pelmora
