#include "platform/imaging/DirectionalBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/kernels/BlurKernels.h"

namespace pelmora {
namespace {

// The vertical box's three steps over a block's running sums: a row in, a row out, the means
// written. Adding -p is subtracting p, so these are the plain loops' very operations; the
// vector kernels do whole vectors, the loops the rest.
void addFloats(double* sum, const float* p, std::size_t count) {
    for (std::size_t k = kernels::addFloatsToSums(sum, p, count); k < count; ++k) sum[k] += p[k];
}
void subtractFloats(double* sum, const float* p, std::size_t count) {
    for (std::size_t k = kernels::subtractFloatsFromSums(sum, p, count); k < count; ++k)
        sum[k] -= p[k];
}
void storeMeans(const double* sum, double w, float* o, std::size_t count) {
    for (std::size_t k = kernels::storeScaledSums(sum, w, o, count); k < count; ++k)
        o[k] = float(sum[k] * w);
}

// One sample of the line: a whole-pixel shift and the bilinear fractions, the same for every
// pixel, so each sample is four weighted row additions.
struct LineTap {
    std::int64_t sx = 0, sy = 0;
    float tx = 0, ty = 0;
};

// Samples the input at p + offset for each offset, with equal weights.
class DirectionalBlurNode final : public ImageNode {
public:
    DirectionalBlurNode(std::shared_ptr<const ImageNode> input,
                        const std::vector<ImagePoint>& offsets, const ImageRect& extent,
                        bool repeatEdges = false)
        : repeatEdges_(repeatEdges) {
        double reachX = 0, reachY = 0;
        for (const ImagePoint& o : offsets) {
            const double fx = std::floor(o.x), fy = std::floor(o.y);
            taps_.push_back({std::int64_t(fx), std::int64_t(fy), float(o.x - fx), float(o.y - fy)});
            reachX = std::max(reachX, std::abs(o.x));
            reachY = std::max(reachY, std::abs(o.y));
        }
        weight_ = 1.0f / float(offsets.size());
        reachX_ = std::int64_t(std::ceil(reachX)) + 1;
        reachY_ = std::int64_t(std::ceil(reachY)) + 1;
        findBox(offsets);
        setExtent(extent);
        if (repeatEdges_) bounds = input->bounds;
        inputs.push_back(std::move(input));
    }
    bool slidesBox() const { return box_ != Box::none; }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        // Only along the line: a horizontal streak needs no rows above or below.
        const PixelRect grown{a.x - reachX_, a.y - reachY_, a.width + 2 * reachX_,
                              a.height + 2 * reachY_};
        return inputs[0]->bounds ? grown.intersected(*inputs[0]->bounds) : grown;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        // The boxes write every pixel they reach and clear only the rest: no clear of the
        // whole tile before a pass that overwrites it.
        if (!src.rect.isEmpty() && box_ == Box::horizontal) return computeHorizontalBox(out, src);
        if (!src.rect.isEmpty() && box_ == Box::vertical) return computeVerticalBox(out, src);
        out.pixels.setTo(cv::Scalar::all(0));
        if (src.rect.isEmpty()) return;
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                float* o = out.pixels.ptr<float>(row);
                for (const LineTap& tap : taps_) {
                    for (int j = 0; j < 2; ++j) {
                        const std::int64_t sy = y + tap.sy + j;
                        if (sy < src.rect.y || sy >= src.rect.maxY()) continue;
                        const float wy = weight_ * (j ? tap.ty : 1 - tap.ty);
                        for (int i = 0; i < 2; ++i) {
                            const float w = wy * (i ? tap.tx : 1 - tap.tx);
                            if (w == 0) continue;
                            addShiftedRow(out.rect, src, src.row(sy), tap.sx + i, w, o);
                        }
                    }
                }
            }
        });
    }

private:
    enum class Box { none, horizontal, vertical };

    // Offsets on every whole pixel from -r to r along one axis make a box of 2 r + 1 pixels,
    // summed with a sliding window instead of one row pass per sample.
    void findBox(const std::vector<ImagePoint>& offsets) {
        const auto n = std::int64_t(offsets.size());
        if (n < 3 || n % 2 == 0) return;
        const std::int64_t r = n / 2;
        bool alongX = true, alongY = true;
        std::vector<bool> seen(std::size_t(n), false);
        for (const ImagePoint& o : offsets) {
            alongX = alongX && std::abs(o.y) < 1e-9;
            alongY = alongY && std::abs(o.x) < 1e-9;
            const double t = alongX ? o.x : o.y;
            const double k = std::round(t);
            if (std::abs(t - k) > 1e-9 || std::abs(k) > double(r)) return;
            const std::size_t slot = std::size_t(std::int64_t(k) + r);
            if (seen[slot]) return;
            seen[slot] = true;
        }
        if (alongX)
            box_ = Box::horizontal;
        else if (alongY)
            box_ = Box::vertical;
        half_ = r;
    }

    void computeHorizontalBox(const Tile& out, const Tile& src) const {
        const std::int64_t r = half_;
        const double w = 1.0 / double(2 * r + 1);
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                float* o = out.pixels.ptr<float>(row);
                if (y < src.rect.y || y >= src.rect.maxY()) {
                    std::fill(o, o + 4 * out.pixels.cols, 0.0f);
                    continue;
                }
                const float* s = src.row(y);
                const std::int64_t first = src.rect.x, last = src.rect.maxX() - 1;
                auto at = [&](std::int64_t x) { return s + 4 * (x - first); };
                double sum[4] = {0, 0, 0, 0};
                auto add = [&](const float* p) {
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                };
                auto subtract = [&](const float* p) {
                    for (int c = 0; c < 4; ++c) sum[c] -= p[c];
                };
                const std::int64_t x0 = out.rect.x;
                if (repeatEdges_) {
                    // The edge pixels stand in for those beyond. The output lies within the
                    // input, so no pixel enters the window left of it or leaves it right of it.
                    for (std::int64_t x = x0 - r; x <= x0 + r; ++x)
                        add(at(std::clamp(x, first, last)));
                    for (std::int64_t x = x0; x < out.rect.maxX(); ++x) {
                        float* d = o + 4 * (x - x0);
                        for (int c = 0; c < 4; ++c) d[c] = float(sum[c] * w);
                        add(at(std::min(x + r + 1, last)));
                        subtract(at(std::max(x - r, first)));
                    }
                    continue;
                }
                for (std::int64_t x = std::max(x0 - r, first); x <= std::min(x0 + r, last); ++x) {
                    add(at(x));
                }
                for (std::int64_t x = x0; x < out.rect.maxX(); ++x) {
                    float* d = o + 4 * (x - x0);
                    for (int c = 0; c < 4; ++c) d[c] = float(sum[c] * w);
                    if (x + r + 1 >= first && x + r + 1 <= last) add(at(x + r + 1));
                    if (x - r >= first && x - r <= last) subtract(at(x - r));
                }
            }
        });
    }

    void computeVerticalBox(const Tile& out, const Tile& src) const {
        const std::int64_t r = half_;
        const double w = 1.0 / double(2 * r + 1);
        // The columns both tiles have.
        const std::int64_t x0 = std::max(out.rect.x, src.rect.x);
        const std::int64_t x1 = std::min(out.rect.maxX(), src.rect.maxX());
        if (x0 >= x1) {
            out.pixels.setTo(cv::Scalar::all(0));
            return;
        }
        // Columns the source does not have stay clear; the others are all written below.
        const int left = int(x0 - out.rect.x), right = int(out.rect.maxX() - x1);
        if (left > 0) out.pixels.colRange(0, left).setTo(cv::Scalar::all(0));
        if (right > 0)
            out.pixels.colRange(out.pixels.cols - right, out.pixels.cols).setTo(cv::Scalar::all(0));
        // Column blocks run side by side, each sliding down every row: splitting the rows
        // instead would sum each stripe's first window again.
        constexpr std::int64_t kBlock = 64;
        const std::int64_t blocks = (x1 - x0 + kBlock - 1) / kBlock;
        const std::int64_t top = out.rect.maxY() - 1;
        const int rows = out.pixels.rows;
        cv::parallel_for_(cv::Range(0, int(blocks)), [&](const cv::Range& range) {
            double sum[4 * kBlock];
            for (int block = range.start; block < range.end; ++block) {
                const std::int64_t b0 = x0 + block * kBlock;
                const std::size_t count = std::size_t(4 * (std::min(b0 + kBlock, x1) - b0));
                std::fill(sum, sum + count, 0.0);
                auto in = [&](std::int64_t y) -> const float* {
                    if (repeatEdges_) y = std::clamp(y, src.rect.y, src.rect.maxY() - 1);
                    if (y < src.rect.y || y >= src.rect.maxY()) return nullptr;
                    return src.row(y) + 4 * (b0 - src.rect.x);
                };
                for (std::int64_t y = top - r; y <= top + r; ++y) {
                    if (const float* p = in(y)) addFloats(sum, p, count);
                }
                for (int row = 0; row < rows; ++row) {
                    const std::int64_t y = top - row;
                    storeMeans(sum, w, out.pixels.ptr<float>(row) + 4 * (b0 - out.rect.x), count);
                    if (const float* p = in(y - r - 1)) addFloats(sum, p, count);
                    if (const float* p = in(y + r)) subtractFloats(sum, p, count);
                }
            }
        });
    }

    // o[x] += w * source[x + shift] wherever the source row has a pixel.
    static void addShiftedRow(const PixelRect& outRect, const Tile& src, const float* source,
                              std::int64_t shift, float w, float* o) {
        const std::int64_t x0 = std::max(outRect.x, src.rect.x - shift);
        const std::int64_t x1 = std::min(outRect.maxX(), src.rect.maxX() - shift);
        if (x0 >= x1) return;
        const float* s = source + 4 * (x0 + shift - src.rect.x);
        float* d = o + 4 * (x0 - outRect.x);
        const std::int64_t count = 4 * (x1 - x0);
        for (std::int64_t k = 0; k < count; ++k) d[k] += w * s[k];
    }

    std::vector<LineTap> taps_;
    float weight_ = 1;
    std::int64_t reachX_ = 1, reachY_ = 1;
    Box box_ = Box::none;
    std::int64_t half_ = 0;
    // The input's edge pixels repeat beyond it, read in place; only the input's pixels are made.
    bool repeatEdges_ = false;
};

// The samples along the line: N evenly spaced offsets from -radius to radius times v.
std::vector<ImagePoint> lineOffsets(double radius, double angle) {
    const double vx = std::cos(angle), vy = std::sin(angle);
    const int n = std::min(int(std::ceil(2 * radius)) + 1, kDirectionalBlurMaxSamples);
    std::vector<ImagePoint> offsets;
    for (int k = 0; k < n; ++k) {
        const double t = -radius + 2 * radius * k / (n - 1);
        offsets.push_back({vx * t, vy * t});
    }
    return offsets;
}

}  // namespace

Image directionalBlurred(const Image& image, double radius, double angle) {
    if (image.isEmpty()) return {};
    if (!std::isfinite(radius) || !std::isfinite(angle)) return {};
    if (radius <= 0) return image;
    if (radius > 100000) return {};
    const double vx = std::cos(angle), vy = std::sin(angle);
    const std::vector<ImagePoint> offsets = lineOffsets(radius, angle);
    ImageRect extent = image.extent();
    if (extent.isFinite()) {
        const double gx = radius * std::abs(vx), gy = radius * std::abs(vy);
        extent = ImageRect::make(extent.x - gx, extent.y - gy, extent.width + 2 * gx,
                                 extent.height + 2 * gy);
    }
    auto node = std::make_shared<DirectionalBlurNode>(image.node(), offsets, extent);
    if (node->extent.isEmpty() || (node->extent.isFinite() && !node->bounds)) return {};
    return Image(std::move(node));
}

Image edgeRepeatedDirectionalBlur(const Image& image, double radius, double angle) {
    const auto& node = image.node();
    if (node && node->bounds && !node->bounds->isEmpty() && std::isfinite(radius) && radius > 0 &&
        radius <= 100000 && std::isfinite(angle)) {
        // Over the input's pixels, with no rows or columns beyond them to fill in.
        auto blur = std::make_shared<DirectionalBlurNode>(node, lineOffsets(radius, angle),
                                                          node->extent, true);
        if (blur->slidesBox()) return Image(std::move(blur));
    }
    return directionalBlurred(image.clampedToExtent(), radius, angle);
}

Image averagedMoves(const Image& image, const std::vector<ImagePoint>& offsets) {
    if (image.isEmpty() || offsets.empty()) return {};
    ImageRect extent = ImageRect::empty();
    std::vector<ImagePoint> samples;
    for (const ImagePoint& o : offsets) {
        if (!std::isfinite(o.x) || !std::isfinite(o.y) || std::abs(o.x) > 1e9 ||
            std::abs(o.y) > 1e9) {
            return {};
        }
        samples.push_back({-o.x, -o.y});  // a copy moved by o shows the input at p - o
        extent = extent.united(Affine::translation(o.x, o.y).mapRect(image.extent()));
    }
    auto node = std::make_shared<DirectionalBlurNode>(image.node(), samples, extent);
    if (node->extent.isEmpty() || (node->extent.isFinite() && !node->bounds)) return {};
    return Image(std::move(node));
}

}  // namespace pelmora
