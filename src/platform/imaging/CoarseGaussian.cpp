#include "platform/imaging/CoarseGaussian.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/kernels/CoarseGaussianKernels.h"

namespace pelmora {
namespace {

// Below this the direct separable filter costs little.
constexpr double kMinSigma = 10;
// The coarse Gaussian's standard deviation, in blocks.
constexpr double kBlocksPerSigma = 4;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The node at or before pixel p, and how far p's centre lies past it (0...1): nodes sit at the
// blocks' centres, k h + h / 2.
std::int64_t nodeBefore(std::int64_t p, std::int64_t h, float* fraction = nullptr) {
    const std::int64_t twice = 2 * p + 1 - h;
    const std::int64_t k = floorDiv(twice, 2 * h);
    if (fraction) *fraction = float(twice - 2 * h * k) / float(2 * h);
    return k;
}

template <class Fn>
void parallelFor(int count, double pixelsEach, Fn&& fn) {
    const double stripes = std::clamp(double(count) * pixelsEach / 16384, 1.0, double(count));
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& r) {
            for (int i = r.start; i < r.end; ++i) fn(i);
        },
        stripes);
}

// Row arithmetic, element by element: the vector kernels do whole vectors with the same
// numbers at every width, these loops the rest.

// dst = a + t (b - a).
void mixed(float* __restrict dst, const float* __restrict a, const float* __restrict b, float t,
           std::size_t n) {
    for (std::size_t i = kernels::mixRows(dst, a, b, t, n); i < n; ++i)
        dst[i] = a[i] + t * (b[i] - a[i]);
}

// dst[i] = sum over t of weights[t] src[i + t tapStride], the terms added in tap order (from 0
// when `fromZero`, else from the first term).
void tapSum(float* dst, const float* src, std::size_t tapStride, const float* weights, int taps,
            std::size_t length, bool fromZero) {
    for (std::size_t x = kernels::tapSum(dst, src, tapStride, weights, taps, length, fromZero);
         x < length; ++x) {
        float acc = weights[0] * src[x];
        if (fromZero) acc = 0.0f + acc;
        for (int t = 1; t < taps; ++t) acc += weights[t] * src[x + std::size_t(t) * tapStride];
        dst[x] = acc;
    }
}

}  // namespace

CoarseGaussian::CoarseGaussian(double sigma) {
    if (!(sigma >= kMinSigma) || !std::isfinite(sigma)) return;
    const double h = std::min(std::floor(sigma / kBlocksPerSigma), 4096.0);
    if (h < 2) return;
    // The block mean adds (h^2 - 1) / 12 of variance; linear interpolation between nodes adds
    // 0 at a node to h^2 / 4 midway: count it as h^2 / 8.
    const double variance = sigma * sigma - (h * h - 1) / 12 - h * h / 8;
    const double coarse = std::sqrt(variance) / h;
    step_ = int(h);
    radius_ = int(std::ceil(3 * coarse));
    reach_ = std::int64_t(radius_ + 2) * step_;
    kernel_.resize(std::size_t(2 * radius_ + 1));
    double sum = 0;
    for (int t = -radius_; t <= radius_; ++t) {
        const double w = std::exp(-0.5 * t * t / (coarse * coarse));
        kernel_[std::size_t(t + radius_)] = float(w);
        sum += w;
    }
    for (float& w : kernel_) w = float(w / sum);
}

// Grids of nodes let go by their last holder, kept for the next render.
class RowsPool {
public:
    static RowsPool& shared() {
        static RowsPool* pool = new RowsPool;
        return *pool;
    }
    std::shared_ptr<CoarseGaussian::Rows> acquire() {
        std::unique_ptr<CoarseGaussian::Rows> rows;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                rows = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        if (!rows) rows = std::make_unique<CoarseGaussian::Rows>();
        return std::shared_ptr<CoarseGaussian::Rows>(
            rows.release(), [this](CoarseGaussian::Rows* r) {
                std::unique_ptr<CoarseGaussian::Rows> back(r);
                std::lock_guard lock(mutex_);
                if (idle_.size() < kKept) idle_.push_back(std::move(back));
            });
    }

    void clear() {
        std::lock_guard lock(mutex_);
        idle_.clear();
    }

private:
    static constexpr std::size_t kKept = 8;
    std::mutex mutex_;
    std::vector<std::unique_ptr<CoarseGaussian::Rows>> idle_;
};

void CoarseGaussian::apply(const Tile& in, const Tile& out, bool repeatEdges) const {
    const std::shared_ptr<const Rows> rows = prepare(in, out.rect, repeatEdges);
    parallelFor(out.pixels.rows, double(out.pixels.cols),
                [&](int row) { rows->makeRow(row, row + 1, out.pixels.ptr<float>(row)); });
}

void CoarseGaussian::releaseIdleGrids() {
    RowsPool::shared().clear();
}

std::shared_ptr<const CoarseGaussian::Rows> CoarseGaussian::prepare(const Tile& in,
                                                                    const PixelRect& outRect,
                                                                    bool repeatEdges) const {
    std::shared_ptr<Rows> made = RowsPool::shared().acquire();
    const std::int64_t h = step_;
    const int R = radius_;
    // The nodes the output interpolates between, and the blocks their Gaussian reads.
    const std::int64_t nx0 = nodeBefore(outRect.x, h), nx1 = nodeBefore(outRect.maxX() - 1, h) + 1;
    const std::int64_t ny0 = nodeBefore(outRect.y, h), ny1 = nodeBefore(outRect.maxY() - 1, h) + 1;
    const std::int64_t bx0 = nx0 - R, by0 = ny0 - R;
    const int nw = int(nx1 - nx0 + 1), nh = int(ny1 - ny0 + 1);
    const int bw = nw + 2 * R, bh = nh + 2 * R;

    thread_local std::vector<float> blocks, across;
    std::vector<float>& nodes = made->nodes_;
    std::vector<float>& fractions = made->fractions_;
    std::vector<int>& columns = made->columns_;
    // Every block row is written below, with zeros where no pixel falls.
    blocks.resize(std::size_t(bw) * std::size_t(bh) * 4);
    across.resize(std::size_t(nw) * std::size_t(bh) * 4);
    nodes.resize(std::size_t(nw) * std::size_t(nh) * 4);

    // The pixels that read as something: the tile, or with repeated edges the whole reach.
    const PixelRect area = repeatEdges ? outRect.grown(reach_) : in.rect;
    // Block means: each block row sums its pixel rows, then its runs of h columns.
    const std::int64_t px0 = std::max(bx0 * h, area.x);
    const std::int64_t px1 = std::min((bx0 + bw) * h, area.maxX());
    // The tile's own columns among them; the others repeat its first or last.
    const std::int64_t qx0 = std::max(px0, in.rect.x), qx1 = std::min(px1, in.rect.maxX());
    const float norm = 1.0f / float(h * h);
    float* const blockData = blocks.data();
    if (!(px1 > px0 && qx1 > qx0 && !in.rect.isEmpty())) {
        std::fill(blocks.begin(), blocks.end(), 0.0f);
    } else {
        parallelFor(bh, double(h * (px1 - px0)), [&](int j) {
            const std::int64_t ky = by0 + j;
            const std::int64_t y0 = std::max(ky * h, area.y);
            const std::int64_t y1 = std::min(ky * h + h, area.maxY());
            if (y0 >= y1) {
                float* row = blockData + std::size_t(j) * std::size_t(bw) * 4;
                std::fill(row, row + std::size_t(bw) * 4, 0.0f);
                return;
            }
            auto rowAt = [&](std::int64_t y) {
                return in.row(std::clamp(y, in.rect.y, in.rect.maxY() - 1)) + (qx0 - in.rect.x) * 4;
            };
            thread_local std::vector<float> line;
            const std::size_t n = std::size_t(qx1 - qx0) * 4;
            line.resize(n);
            float* sum = line.data();
            // The first two rows summed as they are read (what a copy and an add would give).
            const float* first = rowAt(y0);
            std::int64_t y = y0 + 1;
            if (y < y1) {
                const float* second = rowAt(y++);
                std::size_t i = kernels::addRows(sum, first, second, n);
                for (; i < n; ++i) sum[i] = first[i] + second[i];
            } else {
                std::copy(first, first + n, sum);
            }
            for (; y < y1; ++y) {
                const float* s = rowAt(y);
                std::size_t i = kernels::addRows(sum, nullptr, s, n);
                for (; i < n; ++i) sum[i] += s[i];
            }
            float* dst = blockData + std::size_t(j) * std::size_t(bw) * 4;
            // Blocks whose pixels all lie in the tile and in the area, a vector at a time.
            const std::int64_t inFirst = std::max(px0, qx0), inEnd = std::min(px1, qx1);
            for (int b = 0; b < bw;) {
                const std::int64_t start = (bx0 + b) * h;
                if (start >= inFirst && start + h <= inEnd) {
                    const int run = int(std::min<std::int64_t>(bw - b, (inEnd - start) / h));
                    const int done =
                        kernels::blockMeans(sum + (start - qx0) * 4, dst + 4 * b, run, h, norm);
                    if (done > 0) {
                        b += done;
                        continue;
                    }
                }
                const std::int64_t c0 = std::max((bx0 + b) * h, px0);
                const std::int64_t c1 = std::min((bx0 + b) * h + h, px1);
                float acc[4] = {0, 0, 0, 0};
                for (std::int64_t c = c0; c < c1; ++c) {
                    const float* p = sum + (std::clamp(c, qx0, qx1 - 1) - qx0) * 4;
                    for (int k = 0; k < 4; ++k) acc[k] += p[k];
                }
                for (int k = 0; k < 4; ++k) dst[4 * b + k] = acc[k] * norm;
                ++b;
            }
        });
    }

    // The coarse Gaussian, across then down; each tap adds a shifted row, so the sums of
    // neighbouring nodes proceed side by side instead of one long chain per node.
    const float* const kernel = kernel_.data();
    float* const acrossData = across.data();
    parallelFor(bh, double(nw * (2 * R + 1)), [&](int j) {
        const float* src = blockData + std::size_t(j) * std::size_t(bw) * 4;
        float* dst = acrossData + std::size_t(j) * std::size_t(nw) * 4;
        const std::size_t length = std::size_t(nw) * 4;
        tapSum(dst, src, 4, kernel, 2 * R + 1, length, false);
    });
    float* const nodeData = nodes.data();
    const std::size_t stride = std::size_t(nw) * 4;
    parallelFor(nh, double(nw * (2 * R + 1)), [&](int r) {
        tapSum(nodeData + std::size_t(r) * stride, acrossData + std::size_t(r) * stride, stride,
               kernel, 2 * R + 1, stride, true);
    });

    // Back to pixels (makeRow): between two node rows, then between two node columns.
    const int width = int(outRect.width);
    columns.resize(std::size_t(width));
    fractions.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) {
        float f = 0;
        columns[std::size_t(x)] = int(nodeBefore(outRect.x + x, h, &f) - nx0);
        fractions[std::size_t(x)] = f;
    }
    made->rect_ = outRect;
    made->step_ = h;
    made->ny0_ = ny0;
    made->stride_ = stride;
    return made;
}

const float* CoarseGaussian::Rows::makeRow(int row, int, float* const out) const {
    float* o = out;
    const std::int64_t h = step_;
    const int width = int(rect_.width);
    const std::size_t stride = stride_;
    float fy = 0;
    const std::int64_t y = rect_.maxY() - 1 - row;
    const std::size_t r = std::size_t(nodeBefore(y, h, &fy) - ny0_);
    thread_local std::vector<float> line;
    line.resize(stride);
    const float* lo = nodes_.data() + r * stride;
    const float* hi = lo + stride;
    mixed(line.data(), lo, hi, fy, stride);
    const int* const columnData = columns_.data();
    const float* const fractionData = fractions_.data();
    int x = kernels::spreadBetweenNodes(o, line.data(), columnData, fractionData, width);
    for (o += 4 * x; x < width; ++x, o += 4) {
        const float* a = line.data() + 4 * columnData[x];
        const float fx = fractionData[x];
        for (int k = 0; k < 4; ++k) o[k] = a[k] + fx * (a[4 + k] - a[k]);
    }
    return out;
}

void stripedGaussianBlur(const cv::Mat& src, cv::Mat dst, int size, double sigma, int border) {
    const int rows = src.rows;
    const int stripes = std::clamp(rows / std::max(size, 32), 1, cv::getNumThreads());
    cv::parallel_for_(
        cv::Range(0, stripes),
        [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                const int begin = rows * k / stripes, end = rows * (k + 1) / stripes;
                cv::Mat part = dst.rowRange(begin, end);
                cv::GaussianBlur(src.rowRange(begin, end), part, cv::Size(size, size), sigma, sigma,
                                 border);
            }
        },
        stripes);
}

}  // namespace pelmora
