#include "platform/imaging/DirectionalBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

// One sample of the line: a whole-pixel shift and the bilinear fractions, the same for every
// pixel, so each sample is four weighted row additions.
struct LineTap {
    std::int64_t sx = 0, sy = 0;
    float tx = 0, ty = 0;
};

class DirectionalBlurNode final : public ImageNode {
public:
    DirectionalBlurNode(std::shared_ptr<const ImageNode> input, double radius, double angle) {
        const double vx = std::cos(angle), vy = std::sin(angle);
        const int n = std::min(int(std::ceil(2 * radius)) + 1, kDirectionalBlurMaxSamples);
        for (int k = 0; k < n; ++k) {
            const double t = -radius + 2 * radius * k / (n - 1);
            const double ox = vx * t, oy = vy * t;
            const double fx = std::floor(ox), fy = std::floor(oy);
            taps_.push_back({std::int64_t(fx), std::int64_t(fy), float(ox - fx), float(oy - fy)});
        }
        weight_ = 1.0f / float(n);
        reach_ = std::int64_t(std::ceil(radius)) + 1;
        const ImageRect e = input->extent;
        if (e.isFinite()) {
            const double gx = radius * std::abs(vx), gy = radius * std::abs(vy);
            setExtent(ImageRect::make(e.x - gx, e.y - gy, e.width + 2 * gx, e.height + 2 * gy));
        } else {
            setExtent(e);
        }
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect grown = a.grown(reach_);
        return inputs[0]->bounds ? grown.intersected(*inputs[0]->bounds) : grown;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        out.pixels.setTo(cv::Scalar::all(0));
        const Tile& src = in[0];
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
    std::int64_t reach_ = 1;
};

}  // namespace

Image directionalBlurred(const Image& image, double radius, double angle) {
    if (image.isEmpty()) return {};
    if (!std::isfinite(radius) || !std::isfinite(angle)) return {};
    if (radius <= 0) return image;
    if (radius > 100000) return {};
    auto node = std::make_shared<DirectionalBlurNode>(image.node(), radius, angle);
    if (node->extent.isEmpty() || (node->extent.isFinite() && !node->bounds)) return {};
    return Image(std::move(node));
}

}  // namespace pelmora
