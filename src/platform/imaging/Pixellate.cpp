#include "platform/imaging/Pixellate.h"

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

// Cells along one axis: pixel i belongs to cell floor((i + 0.5 - origin) / size).
struct CellAxis {
    double origin = 0;
    double size = 1;

    std::int64_t cellOf(std::int64_t pixel) const {
        return std::int64_t(std::floor((double(pixel) + 0.5 - origin) / size));
    }
    // The first pixel of a cell, consistent with cellOf whatever the rounding.
    std::int64_t firstPixel(std::int64_t cell) const {
        auto i = std::int64_t(std::ceil(origin + double(cell) * size - 0.5));
        while (cellOf(i - 1) >= cell) --i;
        while (cellOf(i) < cell) ++i;
        return i;
    }
    // The pixels of the whole cells that [begin, end) touches.
    std::pair<std::int64_t, std::int64_t> grow(std::int64_t begin, std::int64_t end) const {
        return {firstPixel(cellOf(begin)), firstPixel(cellOf(end - 1) + 1)};
    }
};

class PixellateNode final : public ImageNode {
public:
    PixellateNode(std::shared_ptr<const ImageNode> input, ImagePoint centre, double scale)
        : xs_{centre.x, scale}, ys_{centre.y, scale} {
        if (input->bounds) {
            bounds = wholeCells(*input->bounds);
            extent = bounds->toImageRect();
        } else {
            setExtent(input->extent);
        }
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override { return wholeCells(a); }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        const std::int64_t firstCell = ys_.cellOf(out.rect.y);
        const std::int64_t cells = ys_.cellOf(out.rect.maxY() - 1) - firstCell + 1;
        cv::parallel_for_(cv::Range(0, int(cells)), [&](const cv::Range& range) {
            thread_local std::vector<float> sums;
            sums.assign(std::size_t(src.rect.width) * 4, 0.0f);
            for (int c = range.start; c < range.end; ++c) {
                const std::int64_t cell = firstCell + c;
                const std::int64_t y0 = ys_.firstPixel(cell), y1 = ys_.firstPixel(cell + 1);
                std::fill(sums.begin(), sums.end(), 0.0f);
                for (std::int64_t y = y0; y < y1; ++y) {
                    const float* row = src.row(y);
                    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += row[i];
                }
                writeCellRow(out, src.rect, y0, y1, sums.data());
            }
        });
    }

private:
    PixelRect wholeCells(const PixelRect& r) const {
        const auto [x0, x1] = xs_.grow(r.x, r.maxX());
        const auto [y0, y1] = ys_.grow(r.y, r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // One row of cells: the mean of each cell's column sums, written where the output is.
    void writeCellRow(const Tile& out, const PixelRect& source, std::int64_t y0, std::int64_t y1,
                      const float* sums) const {
        const std::int64_t rowBegin = std::max(y0, out.rect.y);
        const std::int64_t rowEnd = std::min(y1, out.rect.maxY());
        std::int64_t cell = xs_.cellOf(out.rect.x);
        for (std::int64_t x0 = xs_.firstPixel(cell); x0 < out.rect.maxX(); ++cell) {
            const std::int64_t x1 = xs_.firstPixel(cell + 1);
            float mean[4] = {0, 0, 0, 0};
            for (std::int64_t x = x0; x < x1; ++x) {
                const float* s = sums + 4 * (x - source.x);
                for (int k = 0; k < 4; ++k) mean[k] += s[k];
            }
            const float count = float((x1 - x0) * (y1 - y0));
            for (float& m : mean) m /= count;
            const std::int64_t c0 = std::max(x0, out.rect.x), c1 = std::min(x1, out.rect.maxX());
            for (std::int64_t y = rowBegin; y < rowEnd; ++y) {
                float* o = out.row(y) + 4 * (c0 - out.rect.x);
                for (std::int64_t x = c0; x < c1; ++x, o += 4) {
                    o[0] = mean[0];
                    o[1] = mean[1];
                    o[2] = mean[2];
                    o[3] = mean[3];
                }
            }
            x0 = x1;
        }
    }

    CellAxis xs_, ys_;
};

}  // namespace

Image pixellate(const Image& image, ImagePoint centre, double scale) {
    if (image.isEmpty()) return {};
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(scale)) return {};
    if (scale <= 1) return image;
    if (std::abs(centre.x) > 1e12 || std::abs(centre.y) > 1e12 || scale > 1e9) return {};
    auto node = std::make_shared<PixellateNode>(image.node(), centre, scale);
    if (node->extent.isEmpty()) return {};
    return Image(std::move(node));
}

}  // namespace pelmora
