/*
 * Wraps an image in a node that answers from stored pixels when a requested region lies wholly
 * within the held rectangle. Any other region, even one partly overlapping it, comes entirely from
 * the input. The overrides share this containment test, so they must change together.
 */
#include "platform/imaging/HeldRegion.h"

#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

class HeldRegionNode final : public ImageNode {
public:
    HeldRegionNode(std::shared_ptr<const ImageNode> input, const PixelRect& rect, cv::Mat pixels)
        : rect_(rect), pixels_(std::move(pixels)) {
        // Both are read before the move below leaves `input` null.
        extent = input->extent;
        bounds = input->bounds;
        inputs.push_back(std::move(input));
    }

    // Inside the held region nothing of the input is computed.
    PixelRect inputRect(std::size_t, const PixelRect& active) const override {
        return rect_.contains(active) ? PixelRect{} : active;
    }
    std::optional<PixelRect> aliasRect(const PixelRect& active) const override {
        if (active.isEmpty() || rect_.contains(active)) return std::nullopt;
        return active;
    }
    std::optional<cv::Mat> heldPixels(const PixelRect& active) const override {
        if (active.isEmpty() || !rect_.contains(active)) return std::nullopt;
        return view(active);
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        if (out.rect.isEmpty()) return;
        if (rect_.contains(out.rect)) {
            view(out.rect).copyTo(out.pixels);
        } else {
            in[0].pixels.copyTo(out.pixels);
        }
    }

private:
    cv::Mat view(const PixelRect& r) const {
        // Matrix rows run down from the top while y runs up: with rect_ at y 10 and height 20, a
        // region ending at y 25 starts at row 30 - 25 = 5.
        const int row = static_cast<int>(rect_.maxY() - r.maxY());
        const int col = static_cast<int>(r.x - rect_.x);
        return pixels_(cv::Rect(col, row, static_cast<int>(r.width), static_cast<int>(r.height)));
    }

    PixelRect rect_;
    cv::Mat pixels_;
};

}  // namespace

Image withHeldRegion(const Image& image, const PixelRect& rect, const cv::Mat& pixels) {
    // The exact size match keeps view() within the matrix for each region inside `rect`.
    if (image.isEmpty() || rect.isEmpty() || pixels.type() != CV_32FC4 ||
        pixels.cols != rect.width || pixels.rows != rect.height) {
        return image;
    }
    return Image(std::make_shared<HeldRegionNode>(image.node(), rect, pixels));
}

}  // namespace pelmora
