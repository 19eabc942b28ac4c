#include "platform/imaging/ZoomBlur.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/TileSampling.h"

namespace pelmora {
namespace {

class ZoomBlurNode final : public ImageNode {
public:
    ZoomBlurNode(std::shared_ptr<const ImageNode> input, ImagePoint centre, double amount)
        : centre_(centre), amount_(amount) {
        reach_ = std::int64_t(std::ceil(amount)) + 1;
        setExtent(input->extent.insetBy(amount));
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect grown = a.grown(reach_);
        return inputs[0]->bounds ? grown.intersected(*inputs[0]->bounds) : grown;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        if (src.rect.isEmpty()) {
            out.pixels.setTo(cv::Scalar::all(0));
            return;
        }
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const double py = double(out.rect.maxY() - 1 - row) + 0.5;
                float* o = out.pixels.ptr<float>(row);
                for (std::int64_t i = 0; i < out.rect.width; ++i, o += 4) {
                    const double px = double(out.rect.x + i) + 0.5;
                    const double dx = centre_.x - px, dy = centre_.y - py;
                    const double distance = std::sqrt(dx * dx + dy * dy);
                    const double length = std::min(amount_, distance);
                    o[0] = o[1] = o[2] = o[3] = 0;
                    if (!(length >= 0.5)) {
                        addBilinear(src, px, py, 1, o);
                        continue;
                    }
                    const int n = std::min(int(std::ceil(length)) + 1, kZoomBlurMaxSamples);
                    const double step = length / (distance * (n - 1));
                    const float w = 1.0f / float(n);
                    for (int k = 0; k < n; ++k) {
                        addBilinear(src, px + dx * step * k, py + dy * step * k, w, o);
                    }
                }
            }
        });
    }

private:
    ImagePoint centre_;
    double amount_;
    std::int64_t reach_ = 1;
};

}  // namespace

Image zoomBlurred(const Image& image, ImagePoint centre, double amount) {
    if (image.isEmpty()) return {};
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(amount)) return {};
    if (amount <= 0) return image;
    if (amount > 100000) return {};
    auto node = std::make_shared<ZoomBlurNode>(image.node(), centre, amount);
    if (node->extent.isEmpty() || (node->extent.isFinite() && !node->bounds)) return {};
    return Image(std::move(node));
}

}  // namespace pelmora
