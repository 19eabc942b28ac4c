#include "render/LiquifyField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/kernels/LiquifyKernels.h"
#include "render/Retouch.h"


namespace pelmora {

namespace {

// More nodes than this and the grid takes one node per 2 × 2 pixels.
constexpr std::int64_t kFinePixelLimit = 4194304;
// Rows redrawn per parallel task; small renders stay on the calling thread.
constexpr int kBandRows = 8;
constexpr std::int64_t kParallelPixels = 65536;

// Everything a band of redrawn rows needs, as plain values.
struct RowJob {
    const cv::Mat* source;
    std::uint8_t* bits;
    std::int64_t rowBytes;
    int width, height, fw;
    float invCell, gxMax, gyMax;
    const float* dx;
    const float* dy;
    int x0, x1;
};

// Source positions in OpenCV's fixed-point form: whole pixels, and the fraction in 1/32 pixel
// as a table index; and the row's displacements. Kept per thread so that steady redraws
// allocate nothing.
struct BandMaps {
    std::vector<std::int16_t> whole;  // x, y pairs
    std::vector<std::uint16_t> fraction;
    std::vector<float> nodeX, nodeY;  // per grid column, between the two grid rows
    std::vector<float> pixelX, pixelY;
};
thread_local BandMaps bandMaps;

constexpr int kFractionSteps = cv::INTER_TAB_SIZE;  // 32
constexpr int kFractionBits = cv::INTER_BITS;       // 5

// Redraws rows [ya, yb): the source of each pixel through the field, bilinear from the pristine
// picture. A source within a pixel of the picture takes the nearest edge (both taps clamped to
// the picture, so a one-pixel-wide or -high picture never reads past its row); one further out
// leaves the pixel transparent.
void renderBand(const RowJob& job, int ya, int yb) {
    const int columns = job.x1 - job.x0, rows = yb - ya;
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    BandMaps& maps = bandMaps;
    if (maps.fraction.size() < count) {
        maps.whole.resize(count * 2);
        maps.fraction.resize(count);
    }
    const int cell = job.invCell < 1.0f ? 2 : 1;
    // Grid columns under the rectangle, and the one after the last.
    const int i0 = std::min(job.x0 / cell, job.fw - 2);
    const int i1 = std::min((job.x1 - 1) / cell + 1, job.fw - 1);
    if (maps.nodeX.size() < static_cast<std::size_t>(i1 - i0 + 1)) {
        maps.nodeX.resize(static_cast<std::size_t>(i1 - i0 + 1));
        maps.nodeY.resize(static_cast<std::size_t>(i1 - i0 + 1));
    }
    if (maps.pixelX.size() < static_cast<std::size_t>(columns)) {
        maps.pixelX.resize(static_cast<std::size_t>(columns));
        maps.pixelY.resize(static_cast<std::size_t>(columns));
    }
    float* const nodeX = maps.nodeX.data();
    float* const nodeY = maps.nodeY.data();
    float* const pixelX = maps.pixelX.data();
    float* const pixelY = maps.pixelY.data();
    const float fwMax = static_cast<float>(job.width), fhMax = static_cast<float>(job.height);
    const float lastX = fwMax - 1, lastY = fhMax - 1;
    const float invCell = job.invCell, gxMax = job.gxMax;
    for (int y = ya; y < yb; ++y) {
        // The grid row is the same for the whole bitmap row: blend the two grid rows once per
        // grid column, then across each pixel.
        const float gy = std::clamp(static_cast<float>(y) * invCell, 0.0f, job.gyMax);
        const int j = static_cast<int>(gy);
        const float fy = gy - static_cast<float>(j);
        const float* const dxa = job.dx + static_cast<std::size_t>(j) * job.fw;
        const float* const dya = job.dy + static_cast<std::size_t>(j) * job.fw;
        const float* const dxb = dxa + job.fw;
        const float* const dyb = dya + job.fw;
        for (int i = i0; i <= i1; ++i) {
            nodeX[i - i0] = dxa[i] + (dxb[i] - dxa[i]) * fy;
            nodeY[i - i0] = dya[i] + (dyb[i] - dya[i]) * fy;
        }
        for (int x = job.x0; x < job.x1; ++x) {
            const float gx = std::clamp(static_cast<float>(x) * invCell, 0.0f, gxMax);
            const int i = static_cast<int>(gx);
            const float fx = gx - static_cast<float>(i);
            const int k = i - i0;
            pixelX[x - job.x0] = nodeX[k] + (nodeX[k + 1] - nodeX[k]) * fx;
            pixelY[x - job.x0] = nodeY[k] + (nodeY[k + 1] - nodeY[k]) * fx;
        }
        std::int16_t* const whole =
            maps.whole.data() + static_cast<std::size_t>(y - ya) * columns * 2;
        std::uint16_t* const fraction =
            maps.fraction.data() + static_cast<std::size_t>(y - ya) * columns;
        const float fyf = static_cast<float>(y);
        const float fx0 = static_cast<float>(job.x0);
        int c = kernels::liquifyMapRow(pixelX, pixelY, columns, fx0, fyf, fwMax, fhMax, whole,
                                       fraction);
        for (; c < columns; ++c) {
            const float sx = fx0 + static_cast<float>(c) - pixelX[c];
            const float sy = fyf - pixelY[c];
            const bool inside = sx > -1.0f && sy > -1.0f && sx < fwMax && sy < fhMax;
            const float cx = std::min(std::max(sx, 0.0f), lastX);
            const float cy = std::min(std::max(sy, 0.0f), lastY);
            // Both are at least 0 here: rounding is adding a half.
            const int ix = static_cast<int>(cx * kFractionSteps + 0.5f);
            const int iy = static_cast<int>(cy * kFractionSteps + 0.5f);
            // Far enough outside that every tap reads the transparent border.
            // Held to 16 bits as the kernels hold them.
            whole[2 * c] = static_cast<std::int16_t>(
                inside ? std::clamp(ix >> kFractionBits, -32768, 32767) : -4);
            whole[2 * c + 1] = static_cast<std::int16_t>(
                inside ? std::clamp(iy >> kFractionBits, -32768, 32767) : -4);
            fraction[c] = static_cast<std::uint16_t>(
                inside ? (iy & (kFractionSteps - 1)) * kFractionSteps + (ix & (kFractionSteps - 1))
                       : 0);
        }
    }
    const cv::Mat whole(rows, columns, CV_16SC2, maps.whole.data());
    const cv::Mat fraction(rows, columns, CV_16UC1, maps.fraction.data());
    cv::Mat out(rows, columns, CV_8UC4, job.bits + ya * job.rowBytes + job.x0 * 4,
                static_cast<std::size_t>(job.rowBytes));
    cv::remap(*job.source, out, whole, fraction, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar::all(0));
}

}  // namespace

LiquifyField::LiquifyField(const std::uint8_t* bits, int width, int height, std::int64_t rowBytes)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      cell_(static_cast<std::int64_t>(width_) * height_ > kFinePixelLimit ? 2 : 1),
      fw_(width_ / cell_ + 2),
      fh_(height_ / cell_ + 2),
      dx_(static_cast<std::size_t>(fw_) * fh_, 0.0f),
      dy_(static_cast<std::size_t>(fw_) * fh_, 0.0f),
      // Copied straight from the picture: a sized vector would be cleared first, a second
      // pass over the whole picture on the stroke's first move.
      pristine_(bits ? std::vector<std::uint8_t>(bits, bits + static_cast<std::size_t>(rowBytes) * height_)
                     : std::vector<std::uint8_t>()),
      rowBytes_(rowBytes) {}

Displacement LiquifyField::sample(float x, float y) const {
    const float c = static_cast<float>(cell_);
    const float gx = std::clamp(x / c, 0.0f, static_cast<float>(fw_ - 2));
    const float gy = std::clamp(y / c, 0.0f, static_cast<float>(fh_ - 2));
    if (!(gx == gx) || !(gy == gy)) return {};
    const int i = static_cast<int>(gx), j = static_cast<int>(gy);
    const float fx = gx - static_cast<float>(i), fy = gy - static_cast<float>(j);
    const std::size_t n = static_cast<std::size_t>(j) * fw_ + i;
    auto mix = [&](const std::vector<float>& d) {
        const float top = d[n] + (d[n + 1] - d[n]) * fx;
        const float bottom = d[n + fw_] + (d[n + fw_ + 1] - d[n + fw_]) * fx;
        return top + (bottom - top) * fy;
    };
    return {mix(dx_), mix(dy_)};
}

void LiquifyField::warp(LiquifyMode mode, bool alternate, float cx, float cy, float radius,
                        float hardness, float strength, Displacement movement) {
    if (!(radius > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    const float c = static_cast<float>(cell_);
    const int i0 = std::max(static_cast<int>((cx - radius) / c) - 1, 0);
    const int i1 = std::min(static_cast<int>((cx + radius) / c) + 1, fw_ - 1);
    const int j0 = std::max(static_cast<int>((cy - radius) / c) - 1, 0);
    const int j1 = std::min(static_cast<int>((cy + radius) / c) + 1, fh_ - 1);
    if (i1 < i0 || j1 < j0) return;
    const int ww = i1 - i0 + 1, wh = j1 - j0 + 1;
    // New values of the window: dx, dy and a written flag per node.
    scratch_.resize(static_cast<std::size_t>(ww) * wh * 3);
    float* out = scratch_.data();
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i, out += 3) {
            out[2] = 0;
            const float nx = c * static_cast<float>(i), ny = c * static_cast<float>(j);
            const float ex = nx - cx, ey = ny - cy;
            const float w = brushFalloff(std::sqrt(ex * ex + ey * ey) / radius, hardness);
            if (w <= 0) continue;
            const std::size_t n = static_cast<std::size_t>(j) * fw_ + i;
            const float dx = dx_[n], dy = dy_[n];
            float ndx = dx, ndy = dy;
            switch (mode) {
                case LiquifyMode::forward: {
                    const float ax = movement.x * w * strength, ay = movement.y * w * strength;
                    const Displacement s = sample(nx - ax, ny - ay);
                    ndx = ax + s.x;
                    ndy = ay + s.y;
                    break;
                }
                case LiquifyMode::twirl:
                case LiquifyMode::pucker:
                case LiquifyMode::bloat: {
                    float sx, sy;
                    if (mode == LiquifyMode::twirl) {
                        const float theta = (alternate ? 0.06f : -0.06f) * strength * w;
                        const float cs = std::cos(theta), sn = std::sin(theta);
                        sx = cx + (ex * cs - ey * sn);
                        sy = cy + (ex * sn + ey * cs);
                    } else {
                        const float k = mode == LiquifyMode::pucker ? 1.0f + 0.05f * strength * w
                                                                    : 1.0f - 0.05f * strength * w;
                        sx = cx + ex * k;
                        sy = cy + ey * k;
                    }
                    const Displacement s = sample(sx, sy);
                    ndx = nx - sx + s.x;
                    ndy = ny - sy + s.y;
                    break;
                }
                case LiquifyMode::reconstruct: {
                    const float k = 1.0f - 0.25f * strength * w;
                    ndx = dx * k;
                    ndy = dy * k;
                    break;
                }
                case LiquifyMode::smooth: {
                    float mx = 0, my = 0;
                    int count = 0;
                    auto add = [&](std::size_t m) {
                        mx += dx_[m];
                        my += dy_[m];
                        ++count;
                    };
                    if (i > 0) add(n - 1);
                    if (i + 1 < fw_) add(n + 1);
                    if (j > 0) add(n - fw_);
                    if (j + 1 < fh_) add(n + fw_);
                    if (count > 0) {
                        mx /= static_cast<float>(count);
                        my /= static_cast<float>(count);
                        ndx = dx + (mx - dx) * 0.5f * strength * w;
                        ndy = dy + (my - dy) * 0.5f * strength * w;
                    }
                    break;
                }
            }
            out[0] = ndx;
            out[1] = ndy;
            out[2] = 1;
        }
    }
    out = scratch_.data();
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i, out += 3) {
            if (out[2] == 0) continue;
            const std::size_t n = static_cast<std::size_t>(j) * fw_ + i;
            dx_[n] = out[0];
            dy_[n] = out[1];
        }
    }
}

void LiquifyField::render(std::uint8_t* bits, const QRectF& rect) const {
    if (!bits || pristine_.empty()) return;
    const QRectF r = rect.normalized();
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) ||
        !std::isfinite(r.bottom())) {
        return;
    }
    // Integral: the smallest whole-pixel rectangle holding it, clipped to the bitmap.
    const int x0 = static_cast<int>(std::max(std::floor(r.left()), 0.0));
    const int y0 = static_cast<int>(std::max(std::floor(r.top()), 0.0));
    const int x1 = static_cast<int>(std::min(std::ceil(r.right()), static_cast<double>(width_)));
    const int y1 = static_cast<int>(std::min(std::ceil(r.bottom()), static_cast<double>(height_)));
    if (x1 <= x0 || y1 <= y0) return;

    // The field's own geometry fits OpenCV's 16-bit source positions (sides under 20000).
    const cv::Mat source(height_, width_, CV_8UC4, const_cast<std::uint8_t*>(pristine_.data()),
                         static_cast<std::size_t>(rowBytes_));
    RowJob job;
    job.source = &source;
    job.bits = bits;
    job.rowBytes = rowBytes_;
    job.width = width_;
    job.height = height_;
    job.fw = fw_;
    job.invCell = 1.0f / static_cast<float>(cell_);
    job.gxMax = static_cast<float>(fw_ - 2);
    job.gyMax = static_cast<float>(fh_ - 2);
    job.dx = dx_.data();
    job.dy = dy_.data();
    job.x0 = x0;
    job.x1 = x1;
    const std::int64_t pixels = static_cast<std::int64_t>(x1 - x0) * (y1 - y0);
    if (pixels < kParallelPixels) {
        for (int y = y0; y < y1; y += kBandRows) renderBand(job, y, std::min(y1, y + kBandRows));
        return;
    }
    const int bands = (y1 - y0 + kBandRows - 1) / kBandRows;
    // OpenCV's own remap runs on one thread inside each band.
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) {
            renderBand(job, y0 + b * kBandRows, std::min(y1, y0 + (b + 1) * kBandRows));
        }
    });
}

}  // namespace pelmora
