#include "platform/imaging/EdgeRepeatedBlur.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/CoarseGaussian.h"
#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

class EdgeRepeatedBlurNode final : public ImageNode {
public:
    EdgeRepeatedBlurNode(std::shared_ptr<const ImageNode> input, double sigma)
        : sigma_(sigma), coarse_(sigma) {
        reach_ = coarse_.usable() ? coarse_.reach() : std::int64_t(std::ceil(3 * sigma));
        extent = input->extent;
        bounds = input->bounds;
        inputs.push_back(std::move(input));
    }
    // The neighbourhood within the picture; beyond it the edge pixels repeat.
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        return a.grown(reach_).intersected(*bounds);
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        if (coarse_.usable()) {
            coarse_.apply(src, out, true);
            return;
        }
        // A header over exactly the tile, so that OpenCV finds no pixels beyond it and repeats
        // its edge rows and columns there, where the picture ends; elsewhere the tile holds
        // the whole neighbourhood.
        const cv::Mat whole(src.pixels.rows, src.pixels.cols, CV_32FC4, src.pixels.data,
                            src.pixels.step);
        const cv::Mat view = whole(cv::Rect(int(out.rect.x - src.rect.x),
                                            int(src.rect.maxY() - out.rect.maxY()),
                                            out.pixels.cols, out.pixels.rows));
        const int size = static_cast<int>(2 * reach_ + 1);
        stripedGaussianBlur(view, out.pixels, size, sigma_, cv::BORDER_REPLICATE);
    }

    bool makesRows() const override { return coarse_.usable(); }
    std::shared_ptr<const RowMaker> rowMaker(const PixelRect& active,
                                             const std::vector<Tile>& in) const override {
        if (!coarse_.usable()) return nullptr;
        return coarse_.prepare(in[0], active, true);
    }

private:
    double sigma_;
    CoarseGaussian coarse_;
    std::int64_t reach_ = 0;
};

}  // namespace

Image edgeRepeatedBlur(const Image& image, double sigma) {
    const ImageRect E = image.extent();
    const auto& node = image.node();
    // Pictures on whole pixels read their own pixels; anything else takes the general path.
    if (node && node->bounds && !node->bounds->isEmpty() && node->bounds->toImageRect() == E &&
        std::isfinite(sigma) && sigma > 0 && sigma <= 2000) {
        return Image(std::make_shared<EdgeRepeatedBlurNode>(node, sigma));
    }
    return image.clampedToExtent().gaussianBlurred(sigma).cropped(E);
}

}  // namespace pelmora
