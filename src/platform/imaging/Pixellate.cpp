#include "platform/imaging/Pixellate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/PixelRows.h"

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

// The mean colour of every cell a region touches, row of cells by row of cells.
struct CellMeans {
    std::int64_t firstRow = 0, firstCol = 0;
    std::int64_t cols = 0;
    std::vector<float> means;  // four floats per cell
    const float* at(std::int64_t row, std::int64_t col) const {
        return means.data() + 4 * ((row - firstRow) * cols + (col - firstCol));
    }
    float* at(std::int64_t row, std::int64_t col) {
        return means.data() + 4 * ((row - firstRow) * cols + (col - firstCol));
    }
};

// The rows of a region of cells, each written from the cells' means.
class CellRows final : public RowMaker {
public:
    CellRows(CellAxis xs, CellAxis ys, PixelRect area, CellMeans means)
        : xs_(xs), ys_(ys), area_(area), means_(std::move(means)) {}
    const float* makeRow(int row, int, float* scratch) const override {
        writeRow(xs_, ys_, means_, area_.maxY() - 1 - row, area_.x, area_.width, scratch);
        return scratch;
    }
    // Row y from column x, n pixels: each pixel its cell's mean.
    static void writeRow(const CellAxis& xs, const CellAxis& ys, const CellMeans& means,
                         std::int64_t y, std::int64_t x, std::int64_t n, float* o) {
        const std::int64_t row = ys.cellOf(y);
        std::int64_t cell = xs.cellOf(x);
        for (std::int64_t x0 = xs.firstPixel(cell); x0 < x + n; ++cell) {
            const std::int64_t x1 = xs.firstPixel(cell + 1);
            const float* mean = means.at(row, cell);
            const std::int64_t c0 = std::max(x0, x), c1 = std::min(x1, x + n);
            for (float* p = o + 4 * (c0 - x); p < o + 4 * (c1 - x); p += 4) {
                std::memcpy(p, mean, 16);
            }
            x0 = x1;
        }
    }

private:
    CellAxis xs_, ys_;
    PixelRect area_;
    CellMeans means_;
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
    // A clamped bitmap is read in place, its bytes as the bitmap's floats would be and its
    // edge pixels repeated as the clamp repeats them: neither is made into a buffer (an empty
    // region at the corner says so).
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect r = wholeCells(a);
        if (bytesReadable()) return {r.x, r.y, 0, 0};
        return r;
    }
    PixelRect readRect(std::size_t, const PixelRect& a) const override { return wholeCells(a); }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const CellMeans means = cellMeans(out.rect, in[0]);
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                CellRows::writeRow(xs_, ys_, means, out.rect.maxY() - 1 - row, out.rect.x,
                                   out.rect.width, out.pixels.ptr<float>(row));
            }
        });
    }
    // Once the cells' means are known, a row is the means repeated: a point operation reading
    // the mosaic (a mix of two) takes its rows one at a time.
    bool makesRows() const override { return true; }
    std::shared_ptr<const RowMaker> rowMaker(const PixelRect& active,
                                             const std::vector<Tile>& in) const override {
        return std::make_shared<CellRows>(xs_, ys_, active, cellMeans(active, in[0]));
    }

private:
    PixelRect wholeCells(const PixelRect& r) const {
        const auto [x0, x1] = xs_.grow(r.x, r.maxX());
        const auto [y0, y1] = ys_.grow(r.y, r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // The clamped input's pixels, when they are bytes held in memory.
    bool bytesReadable() const {
        const PixelRect* box = inputs[0]->repeatedEdges();
        if (!box || box->isEmpty() || inputs[0]->inputs.size() != 1) return false;
        bool bgra = false;
        const ImageNode& source = *inputs[0]->inputs[0];
        return source.byteRow(*box, box->maxY() - 1, bgra) && source.byteRow(*box, box->y, bgra);
    }

    // The means of the cells `area` touches, from the input over their whole cells: `src`, or
    // the clamped bytes where src is empty.
    CellMeans cellMeans(const PixelRect& area, const Tile& src) const {
        const PixelRect cells = wholeCells(area);
        CellMeans means;
        means.firstRow = ys_.cellOf(area.y);
        means.firstCol = xs_.cellOf(area.x);
        const std::int64_t rows = ys_.cellOf(area.maxY() - 1) - means.firstRow + 1;
        means.cols = xs_.cellOf(area.maxX() - 1) - means.firstCol + 1;
        means.means.assign(std::size_t(4 * rows * means.cols), 0.0f);
        const bool bytes = src.rect.isEmpty() && !cells.isEmpty();
        cv::parallel_for_(cv::Range(0, int(rows)), [&](const cv::Range& range) {
            thread_local std::vector<float> sums, scratch;
            sums.assign(std::size_t(cells.width) * 4, 0.0f);
            for (int c = range.start; c < range.end; ++c) {
                const std::int64_t cell = means.firstRow + c;
                const std::int64_t y0 = ys_.firstPixel(cell), y1 = ys_.firstPixel(cell + 1);
                std::fill(sums.begin(), sums.end(), 0.0f);
                if (bytes) {
                    sumClampedBytes(cells, y0, y1, sums, scratch);
                } else {
                    for (std::int64_t y = y0; y < y1; ++y) {
                        const float* row = src.row(y);
                        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += row[i];
                    }
                }
                storeCellRow(cells, y0, y1, sums.data(), means, cell);
            }
        });
        return means;
    }

    // The column sums over rows [y0, y1) of the clamped bitmap, for the columns of `cells`:
    // each column's values added in the same order as from the clamp's buffer, the columns
    // beyond the bitmap's edge the edge column's sums.
    void sumClampedBytes(const PixelRect& cells, std::int64_t y0, std::int64_t y1,
                         std::vector<float>& sums, std::vector<float>& scratch) const {
        const PixelRect& box = *inputs[0]->repeatedEdges();
        const ImageNode& source = *inputs[0]->inputs[0];
        const std::int64_t first = std::clamp(cells.x, box.x, box.maxX() - 1);
        const std::int64_t last = std::clamp(cells.maxX() - 1, box.x, box.maxX() - 1);
        const auto n = std::size_t(last - first + 1);
        scratch.resize(8 * n);
        float* row = scratch.data();
        float* boxSums = row + 4 * n;
        std::fill(boxSums, boxSums + 4 * n, 0.0f);
        for (std::int64_t y = y0; y < y1; ++y) {
            bool bgra = false;
            const std::uint8_t* bytes =
                source.byteRow(box, std::clamp(y, box.y, box.maxY() - 1), bgra);
            bytesToFloats(bytes + 4 * (first - box.x), row, n, bgra);
            for (std::size_t i = 0; i < 4 * n; ++i) boxSums[i] += row[i];
        }
        for (std::int64_t x = cells.x; x < cells.maxX(); ++x) {
            const std::int64_t from = std::clamp(x, first, last) - first;
            std::memcpy(sums.data() + 4 * (x - cells.x), boxSums + 4 * from, 16);
        }
    }

    // One row of cells: the mean of each cell's column sums.
    void storeCellRow(const PixelRect& cells, std::int64_t y0, std::int64_t y1, const float* sums,
                      CellMeans& means, std::int64_t row) const {
        for (std::int64_t col = means.firstCol; col < means.firstCol + means.cols; ++col) {
            const std::int64_t x0 = xs_.firstPixel(col), x1 = xs_.firstPixel(col + 1);
            float mean[4] = {0, 0, 0, 0};
            for (std::int64_t x = x0; x < x1; ++x) {
                const float* s = sums + 4 * (x - cells.x);
                for (int k = 0; k < 4; ++k) mean[k] += s[k];
            }
            const float count = float((x1 - x0) * (y1 - y0));
            for (float& m : mean) m /= count;
            std::memcpy(means.at(row, col), mean, 16);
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
