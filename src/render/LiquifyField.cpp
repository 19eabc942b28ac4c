#include "render/LiquifyField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core/utility.hpp>

#include "render/Retouch.h"

namespace pelmora {

namespace {

// More nodes than this and the grid takes one node per 2 × 2 pixels.
constexpr std::int64_t kFinePixelLimit = 4194304;
// Rows redrawn per parallel task; small renders stay on the calling thread.
constexpr int kBandRows = 32;
constexpr std::int64_t kParallelPixels = 65536;

inline std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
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
      pristine_(bits ? static_cast<std::size_t>(rowBytes) * height_ : 0),
      rowBytes_(rowBytes) {
    if (bits) std::memcpy(pristine_.data(), bits, pristine_.size());
}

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

    const std::uint8_t* src = pristine_.data();
    const std::int64_t rb = rowBytes_;
    const float fwMax = static_cast<float>(width_), fhMax = static_cast<float>(height_);
    // The second tap stays on the picture even when it is one pixel wide or high.
    const int lastX = width_ - 1, lastY = height_ - 1;
    const float invCell = 1.0f / static_cast<float>(cell_);
    const float gxMax = static_cast<float>(fw_ - 2), gyMax = static_cast<float>(fh_ - 2);

    auto renderRows = [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y) {
            std::uint8_t* row = bits + y * rb;
            // The grid row is the same for the whole bitmap row.
            const float gy = std::clamp(static_cast<float>(y) * invCell, 0.0f, gyMax);
            const int j = static_cast<int>(gy);
            const float fy = gy - static_cast<float>(j);
            const float* dxa = dx_.data() + static_cast<std::size_t>(j) * fw_;
            const float* dya = dy_.data() + static_cast<std::size_t>(j) * fw_;
            const float* dxb = dxa + fw_;
            const float* dyb = dya + fw_;
            for (int x = x0; x < x1; ++x) {
                const float gx = std::clamp(static_cast<float>(x) * invCell, 0.0f, gxMax);
                const int i = static_cast<int>(gx);
                const float fx = gx - static_cast<float>(i);
                const float tx = dxa[i] + (dxa[i + 1] - dxa[i]) * fx;
                const float bx = dxb[i] + (dxb[i + 1] - dxb[i]) * fx;
                const float ty = dya[i] + (dya[i + 1] - dya[i]) * fx;
                const float by = dyb[i] + (dyb[i + 1] - dyb[i]) * fx;
                const float sx = static_cast<float>(x) - (tx + (bx - tx) * fy);
                const float sy = static_cast<float>(y) - (ty + (by - ty) * fy);
                std::uint8_t* p = row + x * 4;
                if (!(sx > -1.0f && sy > -1.0f && sx < fwMax && sy < fhMax)) {
                    p[0] = p[1] = p[2] = p[3] = 0;
                    continue;
                }
                const int sx0 = std::max(std::min(width_ - 2, static_cast<int>(sx)), 0);
                const int sy0 = std::max(std::min(height_ - 2, static_cast<int>(sy)), 0);
                const float ax = std::clamp(sx - static_cast<float>(sx0), 0.0f, 1.0f);
                const float ay = std::clamp(sy - static_cast<float>(sy0), 0.0f, 1.0f);
                const int sx1 = std::min(sx0 + 1, lastX), sy1 = std::min(sy0 + 1, lastY);
                const std::uint8_t* p00 = src + sy0 * rb + sx0 * 4;
                const std::uint8_t* p10 = src + sy0 * rb + sx1 * 4;
                const std::uint8_t* p01 = src + sy1 * rb + sx0 * 4;
                const std::uint8_t* p11 = src + sy1 * rb + sx1 * 4;
                for (int c = 0; c < 4; ++c) {
                    const float top = p00[c] + (p10[c] - p00[c]) * ax;
                    const float bottom = p01[c] + (p11[c] - p01[c]) * ax;
                    p[c] = toByte(top + (bottom - top) * ay);
                }
            }
        }
    };
    const std::int64_t pixels = static_cast<std::int64_t>(x1 - x0) * (y1 - y0);
    if (pixels < kParallelPixels) {
        renderRows(y0, y1);
        return;
    }
    const int bands = (y1 - y0 + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) {
            renderRows(y0 + b * kBandRows, std::min(y1, y0 + (b + 1) * kBandRows));
        }
    });
}

}  // namespace pelmora
