/*
 * Draws a frame by setting one freshly placed layer between two kept pictures: it is blended onto
 * the pixels below it, then the flattened pixels above go over the result. layerOverKept checks
 * the kept pixels and wraps them with the layer in a node that can produce its output in two ways.
 * compute fills float tiles from an input tile, while writeBytes goes straight to BGRA bytes,
 * starting from the finished bytes without the layer and recomputing only inside its bounds. Rows
 * are stored top first while y counts upwards, hence the maxY - 1 - y in both.
 */
#include "platform/imaging/MovingLayerFrame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/PixelRows.h"

namespace pelmora {
namespace {

class LayerOverKeptNode final : public ImageNode {
public:
    LayerOverKeptNode(std::shared_ptr<const KeptAroundLayer> kept,
                      std::shared_ptr<const ImageNode> layer, BlendOp op)
        : kept_(std::move(kept)), op_(op) {
        // The node covers exactly the kept rectangle, however far the layer reaches, since keptRow
        // has no pixels outside it.
        extent = kept_->rect.toImageRect();
        bounds = kept_->rect;
        inputs.push_back(std::move(layer));
    }

    // Only the layer's own pixels are read: elsewhere the kept ones serve.
    PixelRect inputRect(std::size_t, const PixelRect& active) const override {
        return inputs[0]->bounds ? active.intersected(*inputs[0]->bounds) : active;
    }

    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& layer = in[0];
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                float* o = out.pixels.ptr<float>(row);
                const auto n = static_cast<std::size_t>(out.rect.width);
                // 16 bytes are one pixel of four floats. The copy must come first: the blend works
                // in place on it, and rows the layer misses keep it as their backdrop.
                std::memcpy(o, keptRow(kept_->under, y, out.rect.x), n * 16);
                if (!layer.rect.isEmpty() && y >= layer.rect.y && y < layer.rect.maxY()) {
                    float* under = o + 4 * (layer.rect.x - out.rect.x);
                    blendRow(op_, layer.row(y), under, under,
                             static_cast<std::size_t>(layer.rect.width));
                }
                sourceOverRow(keptRow(kept_->above, y, out.rect.x), o, o, n);
            }
        });
    }

    // The kept bytes, and inside the layer's bounds the layer placed and blended anew.
    bool writeBytes(const PixelRect& rect, std::uint8_t* data, std::size_t bytesPerRow,
                    bool bgra) const override {
        // Both refusals, here and after rendering the layer, come before the first byte of data is
        // written.
        if (!bgra || rect.isEmpty() || !kept_->rect.contains(rect)) return false;
        const PixelRect lr = inputs[0]->bounds ? rect.intersected(*inputs[0]->bounds) : PixelRect{};
        // The layer's float pixels, placed exactly as the full composite places them.
        const std::lock_guard guard(kept_->scratchLock);
        const cv::Mat& layerPixels = kept_->scratch;
        if (!lr.isEmpty() && !renderPixels(Image(inputs[0]), lr, kept_->scratch)) return false;
        const int rows = static_cast<int>(rect.height);
        // About one stripe per 65536 pixels, but at least one and at most one per row: 1024 x 512
        // pixels make 8.
        const double stripes = std::clamp(double(rect.area()) / 65536, 1.0, double(rows));
        const std::size_t width = static_cast<std::size_t>(rect.width);
        const auto n = static_cast<std::size_t>(lr.width);
        cv::parallel_for_(
            cv::Range(0, rows),
            [&](const cv::Range& range) {
                // One buffer per worker thread, so rows drawn at the same time never share it.
                thread_local std::vector<float> blended;
                for (int row = range.start; row < range.end; ++row) {
                    const std::int64_t y = rect.maxY() - 1 - row;
                    std::uint8_t* o = data + std::size_t(row) * bytesPerRow;
                    const int keptRowIndex = static_cast<int>(kept_->rect.maxY() - 1 - y);
                    std::memcpy(
                        o,
                        kept_->without.constScanLine(keptRowIndex) + 4 * (rect.x - kept_->rect.x),
                        width * 4);
                    if (lr.isEmpty() || y < lr.y || y >= lr.maxY()) continue;
                    if (blended.size() < 4 * n) blended.resize(4 * n);
                    const float* layer =
                        layerPixels.ptr<float>(static_cast<int>(lr.maxY() - 1 - y));
                    // The backdrop is `under` and not the bytes just copied, which already have
                    // the layers above in them.
                    blendRow(op_, layer, keptRow(kept_->under, y, lr.x), blended.data(), n);
                    sourceOverRow(keptRow(kept_->above, y, lr.x), blended.data(), blended.data(),
                                  n);
                    floatsToBytes(blended.data(), o + 4 * (lr.x - rect.x), n, true);
                }
            },
            stripes);
        return true;
    }

private:
    // The kept float row at height y from column x.
    const float* keptRow(const cv::Mat& pixels, std::int64_t y, std::int64_t x) const {
        // Unchecked: x and y must lie inside the kept rectangle. With y from 0 to 599, y = 599 is
        // row 0.
        return pixels.ptr<float>(static_cast<int>(kept_->rect.maxY() - 1 - y)) +
               4 * (x - kept_->rect.x);
    }

    std::shared_ptr<const KeptAroundLayer> kept_;
    BlendOp op_;
};

}  // namespace

bool KeptAroundLayer::fits() const {
    const auto sized = [&](const cv::Mat& m) {
        return m.type() == CV_32FC4 && m.cols == rect.width && m.rows == rect.height;
    };
    // keptRow and the row copies index these pixels without checks, so a wrong size or format must
    // be caught here.
    return !rect.isEmpty() && sized(under) && sized(above) &&
           without.format() == QImage::Format_ARGB32_Premultiplied &&
           without.width() == rect.width && without.height() == rect.height;
}

Image layerOverKept(std::shared_ptr<const KeptAroundLayer> kept, const Image& layer, BlendOp op) {
    if (!kept || !kept->fits()) return {};
    // A constant picture stands in for an empty layer, since the node reads inputs[0] in every
    // method.
    const Image source = layer.isEmpty() ? Image::constant({}) : layer;
    return Image(std::make_shared<LayerOverKeptNode>(std::move(kept), source.node(), op));
}

}  // namespace pelmora
