#include "platform/imaging/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/AffineWarp.h"
#include "platform/imaging/CoarseGaussian.h"
#include "platform/imaging/CubicWarp.h"
#include "platform/imaging/CubeLookup.h"
#include "platform/imaging/ImageNode.h"
#include "platform/imaging/ImageOpacity.h"
#include "platform/imaging/PixelRows.h"
#include "platform/imaging/RenderShortcuts.h"

#include "platform/core/Finite.h"
#include "platform/imaging/kernels/GradientKernels.h"
#include "platform/imaging/kernels/ResampleKernels.h"

namespace pelmora {
namespace {

using NodePtr = std::shared_ptr<const ImageNode>;

// An image of the node, or the empty image when its extent is empty or too far out to index.
Image wrap(std::shared_ptr<ImageNode> node) {
    if (!node || node->extent.isEmpty()) return Image();
    if (node->extent.isFinite() && !node->bounds) return Image();
    return Image(std::move(node));
}

Pixel4 premultiplied(const Color4& c) {
    return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

bool finiteColor(const Color4& c) {
    return finite(c.r) && finite(c.g) && finite(c.b) && finite(c.a);
}

// --- Sources ---------------------------------------------------------------------------------

class ConstantNode final : public ImageNode {
public:
    explicit ConstantNode(const Pixel4& color) : color_(color) { setExtent(ImageRect::infinite()); }
    const Pixel4& color() const { return color_; }
    void compute(const Tile& out, const std::vector<Tile>&) const override {
        out.pixels.setTo(cv::Scalar(color_[0], color_[1], color_[2], color_[3]));
    }
    bool isOpaqueOver(const PixelRect&) const override { return color_[3] == 1.0f; }

private:
    Pixel4 color_;
};

class BitmapNode final : public ImageNode {
public:
    explicit BitmapNode(QImage bitmap, std::shared_ptr<const YuvSource> planes = nullptr)
        : bitmap_(std::move(bitmap)), planes_(std::move(planes)) {
        setExtent(ImageRect::make(0, 0, bitmap_.width(), bitmap_.height()));
        bgra_ = bitmap_.format() == QImage::Format_ARGB32_Premultiplied;
    }
    void compute(const Tile& out, const std::vector<Tile>&) const override {
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                const int sourceRow = static_cast<int>(bitmap_.height() - 1 - y);
                bytesToFloats(bitmap_.constScanLine(sourceRow) + out.rect.x * 4,
                              out.pixels.ptr<float>(row), static_cast<std::size_t>(out.pixels.cols),
                              bgra_);
            }
        });
    }
    const std::uint8_t* byteRow(const PixelRect& rect, std::int64_t y, bool& bgra) const override {
        if (!bounds || !bounds->contains(rect)) return nullptr;
        bgra = bgra_;
        return bitmap_.constScanLine(static_cast<int>(bitmap_.height() - 1 - y)) + rect.x * 4;
    }
    // The rows as they are (colour kept at most alpha, as the float round trip keeps it).
    bool writeBytes(const PixelRect& rect, std::uint8_t* data, std::size_t bytesPerRow,
                    bool bgra) const override {
        if (rect.isEmpty() || !bounds || !bounds->contains(rect)) return false;
        const bool swap = bgra_ != bgra;
        const int rows = static_cast<int>(rect.height);
        const double stripes = std::clamp(double(rect.area()) / 65536, 1.0, double(rows));
        cv::parallel_for_(
            cv::Range(0, rows),
            [&](const cv::Range& range) {
                for (int row = range.start; row < range.end; ++row) {
                    bool order = false;
                    const std::uint8_t* in = byteRow(rect, rect.maxY() - 1 - row, order);
                    mixBytesRow(in, swap, in, swap, data + std::size_t(row) * bytesPerRow,
                                std::size_t(rect.width), 0.0f);
                }
            },
            stripes);
        return true;
    }
    bool isOpaqueOver(const PixelRect& rect) const override {
        if (!bounds || !bounds->contains(rect)) return false;
        // Converted from YUV: opaque throughout, without looking.
        if (planes_) return true;
        std::call_once(opaqueOnce_, [this] { opaque_ = everyAlphaFull(); });
        return opaque_;
    }
    std::optional<YuvRegion> yuvRegion(const PixelRect& rect) const override {
        if (!planes_ || !bounds || !bounds->contains(rect)) return std::nullopt;
        return YuvRegion{planes_.get(), rect.x, bitmap_.height() - rect.maxY()};
    }

private:
    // Every pixel's alpha byte is 255 (asked once per picture, on the first question).
    bool everyAlphaFull() const {
        const int width = bitmap_.width();
        for (int y = 0; y < bitmap_.height(); ++y) {
            const std::uint8_t* row = bitmap_.constScanLine(y);
            std::uint8_t all = 0xff;
            for (int x = 0; x < width; ++x) all &= row[4 * x + 3];
            if (all != 0xff) return false;
        }
        return true;
    }

    QImage bitmap_;
    std::shared_ptr<const YuvSource> planes_;
    bool bgra_ = false;
    mutable std::once_flag opaqueOnce_;
    mutable bool opaque_ = false;
};

class PixelsNode final : public ImageNode {
public:
    explicit PixelsNode(cv::Mat pixels) : pixels_(std::move(pixels)) {
        setExtent(ImageRect::make(0, 0, pixels_.cols, pixels_.rows));
    }
    void compute(const Tile& out, const std::vector<Tile>&) const override {
        const int row = static_cast<int>(pixels_.rows - out.rect.maxY());
        pixels_(cv::Rect(static_cast<int>(out.rect.x), row, out.pixels.cols, out.pixels.rows))
            .copyTo(out.pixels);
    }
    std::optional<cv::Mat> heldPixels(const PixelRect& active) const override {
        if (!bounds || !bounds->contains(active) || active.isEmpty()) return std::nullopt;
        const int row = static_cast<int>(pixels_.rows - active.maxY());
        return pixels_(cv::Rect(static_cast<int>(active.x), row, static_cast<int>(active.width),
                                static_cast<int>(active.height)));
    }

private:
    cv::Mat pixels_;
};

class GeneratorNode final : public ImageNode {
public:
    GeneratorNode(const ImageRect& extent, RowGenerator generator)
        : generator_(std::move(generator)) {
        setExtent(extent);
    }
    void compute(const Tile& out, const std::vector<Tile>&) const override {
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                generator_(out.rect.x, out.rect.maxY() - 1 - row,
                           static_cast<std::size_t>(out.pixels.cols), out.pixels.ptr<float>(row));
            }
        });
    }

private:
    RowGenerator generator_;
};

// --- Geometry --------------------------------------------------------------------------------

class CropNode final : public ImageNode {
public:
    CropNode(NodePtr input, const ImageRect& rect) {
        extent = input->extent.intersected(rect);
        if (const auto kept = pixelsCentredIn(rect); kept && !extent.isEmpty()) {
            bounds = input->bounds ? kept->intersected(*input->bounds) : *kept;
            if (bounds->isEmpty()) extent = ImageRect::empty();
        } else {
            extent = ImageRect::empty();
        }
        inputs.push_back(std::move(input));
    }
    std::optional<PixelRect> aliasRect(const PixelRect& active) const override { return active; }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        in[0].pixels.copyTo(out.pixels);
    }
    const std::uint8_t* byteRow(const PixelRect& rect, std::int64_t y, bool& bgra) const override {
        if (!bounds || !bounds->contains(rect)) return nullptr;
        return inputs[0]->byteRow(rect, y, bgra);
    }
    bool writeBytes(const PixelRect& rect, std::uint8_t* data, std::size_t bytesPerRow,
                    bool bgra) const override {
        if (!bounds || !bounds->contains(rect)) return false;
        return inputs[0]->writeBytes(rect, data, bytesPerRow, bgra);
    }
    std::optional<YuvRegion> yuvRegion(const PixelRect& rect) const override {
        if (!bounds || !bounds->contains(rect)) return std::nullopt;
        return inputs[0]->yuvRegion(rect);
    }
    bool isOpaqueOver(const PixelRect& rect) const override {
        return bounds && bounds->contains(rect) && inputs[0]->isOpaqueOver(rect);
    }
};

// A move by whole pixels: the same pixels under other coordinates.
class ShiftNode final : public ImageNode {
public:
    ShiftNode(NodePtr input, std::int64_t dx, std::int64_t dy) : dx_(dx), dy_(dy) {
        extent = Affine::translation(double(dx), double(dy)).mapRect(input->extent);
        if (input->bounds)
            bounds = PixelRect{input->bounds->x + dx, input->bounds->y + dy, input->bounds->width,
                               input->bounds->height};
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        return {a.x - dx_, a.y - dy_, a.width, a.height};
    }
    std::optional<PixelRect> aliasRect(const PixelRect& a) const override {
        return inputRect(0, a);
    }
    const std::uint8_t* byteRow(const PixelRect& rect, std::int64_t y, bool& bgra) const override {
        return inputs[0]->byteRow(inputRect(0, rect), y - dy_, bgra);
    }
    std::optional<YuvRegion> yuvRegion(const PixelRect& rect) const override {
        return inputs[0]->yuvRegion(inputRect(0, rect));
    }
    bool isOpaqueOver(const PixelRect& rect) const override {
        return inputs[0]->isOpaqueOver(inputRect(0, rect));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        in[0].pixels.copyTo(out.pixels);
    }

private:
    std::int64_t dx_, dy_;
};

// The 2 x 3 map of a warp over the pixel grids of whole images, given the inverse map of image
// space: output (col, row) to input (col, row), columns at x, rows counted downwards from
// y = 0, pixels sampled at their centres. Each tile of a render then is warped as a part of
// one warp of the whole (WarpOrigin), so a pixel has the same value in every region asked for.
cv::Matx23d gridMap(const Affine& inverse) {
    const Affine& m = inverse;
    return {m.a, -m.c, 0.5 * (m.a + m.c - 1) + m.tx, -m.b, m.d, 0.5 * (1 - m.b - m.d) - m.ty};
}

// Where an output tile and the input tile it reads lie on those grids.
WarpOrigin gridOrigin(const PixelRect& out, const PixelRect& in) {
    return {out.x, 1 - out.maxY(), in.x, 1 - in.maxY()};
}

class WarpRows final : public RowMaker {
public:
    const float* makeRow(int row, int, float* scratch) const override {
        warp.row(row, scratch);
        return scratch;
    }
    AffineWarpRows warp;
};

class TransformNode final : public ImageNode {
public:
    TransformNode(NodePtr input, const Affine& transform, const Affine& inverse, int interpolation)
        : inverse_(inverse), grid_(gridMap(inverse)), interpolation_(interpolation) {
        extent = transform.mapRect(input->extent);
        if (extent.isFinite()) bounds = coveringPixels(extent.insetBy(1));
        margin_ = interpolation == cv::INTER_LINEAR ? 2 : 5;
        inputs.push_back(std::move(input));
    }
    // A bilinear warp without rotation or shear of a bitmap reads its bytes in place: the
    // bitmap is never asked for float pixels (an empty region at the corner says so).
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect r = sourceRect(a);
        if (byteSource(r)) return {r.x, r.y, 0, 0};
        return r;
    }
    PixelRect readRect(std::size_t, const PixelRect& a) const override { return sourceRect(a); }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        cv::Mat dst = out.pixels;
        if (in[0].rect.isEmpty()) {
            const PixelRect r = sourceRect(out.rect);
            if (const std::optional<ByteRows> bytes = byteSource(r)) {
                warpAffineLinear(*bytes, dst, grid_, gridOrigin(out.rect, r));
                return;
            }
            out.pixels.setTo(cv::Scalar::all(0));
            return;
        }
        const WarpOrigin origin = gridOrigin(out.rect, in[0].rect);
        if (interpolation_ == cv::INTER_LINEAR) {
            warpAffineLinear(in[0].pixels, dst, grid_, origin);
            return;
        }
        // A bicubic move or scale (most moving pictures) as two passes of four taps.
        if (interpolation_ == cv::INTER_CUBIC && separableCubicWarps() &&
            warpAffineCubicSeparable(in[0].pixels, dst, grid_, origin)) {
            return;
        }
        warpAffineFrom(in[0].pixels, dst, grid_, origin, interpolation_);
    }
    // A bilinear warp's rows need nothing but the input: a point operation reading it (a mix
    // of two moved pictures) takes them one at a time instead of through a buffer.
    bool makesRows() const override { return interpolation_ == cv::INTER_LINEAR; }
    std::shared_ptr<const RowMaker> rowMaker(const PixelRect& active,
                                             const std::vector<Tile>& in) const override {
        if (interpolation_ != cv::INTER_LINEAR) return nullptr;
        auto rows = std::make_shared<WarpRows>();
        if (in[0].rect.isEmpty()) {
            const PixelRect r = sourceRect(active);
            const std::optional<ByteRows> bytes = byteSource(r);
            if (!bytes) return nullptr;
            rows->warp.reset(*bytes, int(active.width), grid_, gridOrigin(active, r));
            return rows;
        }
        rows->warp.reset(in[0].pixels, int(active.width), grid_, gridOrigin(active, in[0].rect));
        return rows;
    }

private:
    // The input pixels the warp reads for `a`.
    PixelRect sourceRect(const PixelRect& a) const {
        const ImageRect back = inverse_.mapRect(a.toImageRect());
        std::optional<PixelRect> r = coveringPixels(back);
        if (!r) return inputs[0]->bounds.value_or(PixelRect{});
        PixelRect grown = r->grown(margin_);
        return inputs[0]->bounds ? grown.intersected(*inputs[0]->bounds) : grown;
    }
    // The input's bytes over `r` when the warp can read them: rows of one stride.
    std::optional<ByteRows> byteSource(const PixelRect& r) const {
        if (interpolation_ != cv::INTER_LINEAR || !(inverse_.b == 0 && inverse_.c == 0))
            return std::nullopt;
        return byteRowsOf(*inputs[0], r);
    }

    Affine inverse_;
    cv::Matx23d grid_;
    int interpolation_;
    std::int64_t margin_ = 2;
};

// A reduction without rotation or shear: the Gaussian low-pass of `sigma` and the bilinear
// warp of TransformNode fused into one separable filter per output pixel, so the blurred
// picture at full size never exists. Each pixel samples where that warp samples it, on the
// whole grids (gridMap): the same in every region asked for. Of a picture with its edges
// repeated (a clamp, as placed video frames are), the filter reads the picture itself and gives
// each tap beyond it to the edge pixel it repeats.
class ReduceNode final : public ImageNode {
public:
    // The longest run of input pixels one output pixel reads: the kernel and one more.
    static constexpr int kMaxRun = 64;

    // `repeated`: the input's pixels whose edges repeat without end; none when the input is
    // clear beyond its bounds.
    ReduceNode(NodePtr input, const Affine& transform, const Affine& inverse, double sigma,
               const std::optional<PixelRect>& repeated = std::nullopt)
        : inverse_(inverse), grid_(gridMap(inverse)), repeats_(repeated.has_value()) {
        if (repeats_) {
            setExtent(ImageRect::infinite());
            inside_ = *repeated;
        } else {
            extent = transform.mapRect(input->extent);
            if (extent.isFinite()) bounds = coveringPixels(extent.insetBy(1));
            // The blurred picture was cropped to the input's extent: the pixels centred in it.
            const std::optional<PixelRect> kept = pixelsCentredIn(input->extent);
            inside_ = kept && input->bounds ? kept->intersected(*input->bounds) : PixelRect{};
        }
        reach_ = static_cast<std::int64_t>(std::ceil(3 * sigma));
        const cv::Mat g = cv::getGaussianKernel(static_cast<int>(2 * reach_ + 1), sigma, CV_64F);
        for (int k = 0; k < g.rows; ++k) kernel_.push_back(g.at<double>(k));
        inputs.push_back(std::move(input));
    }
    // Of a bitmap (or a crop or whole-pixel move of one) the bytes are read in place: the
    // input is never asked for float pixels (an empty region at the corner says so).
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect r = sourceRect(a);
        if (!r.isEmpty() && byteRowsOf(*inputs[0], r)) return {r.x, r.y, 0, 0};
        return r;
    }
    PixelRect readRect(std::size_t, const PixelRect& a) const override { return sourceRect(a); }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        PixelRect from = src.rect;
        std::optional<ByteRows> bytes;
        if (from.isEmpty()) {
            from = sourceRect(out.rect);
            if (!from.isEmpty()) bytes = byteRowsOf(*inputs[0], from);
            if (!bytes) {
                out.pixels.setTo(cv::Scalar::all(0));
                return;
            }
        }
        // The blurred picture exists only inside the input's own pixels; beyond them, and
        // beyond the tile, the input is clear.
        const PixelRect& inside = inside_;
        const std::shared_ptr<const ColumnTaps> kept = columnTaps(out.rect, from);
        const ColumnTaps& columns = *kept;
        const int width = out.pixels.cols;
        const std::size_t span = std::size_t(kernel_.size()) + 1;
        const std::size_t length = 4 * std::size_t(from.width);
        forEachRowBand(out, [&](int begin, int end) {
            thread_local std::vector<float> line;
            line.resize(length);
            for (int row = begin; row < end; ++row) {
                float* o = out.pixels.ptr<float>(row);
                // Output rows run downwards, taps are indexed by image y.
                int first = 0, count = 0;
                float w[kMaxRun];
                tapAt(rowPosition(out.rect.maxY() - 1 - row), inside.y, inside.maxY(), from.y,
                      from.maxY(), first, count, w);
                if (count == 0) {
                    std::fill(o, o + 4 * width, 0.0f);
                    continue;
                }
                // The column sums of this output row's source rows, then the row's taps.
                if (bytes) {
                    const std::uint8_t* sources[kMaxRun];
                    for (int k = 0; k < count; ++k) {
                        const std::int64_t y = from.y + first + k;
                        sources[k] = bytes->top + (from.maxY() - 1 - y) * bytes->stride;
                    }
                    sumByteRows(sources, bytes->bgra, w, count, line.data(), length);
                } else {
                    const float* sources[kMaxRun];
                    for (int k = 0; k < count; ++k) sources[k] = src.row(from.y + first + k);
                    sumRows(sources, w, count, line.data(), length);
                }
                const auto filterFrom = [&](int i, int stop) {
                    for (; i < stop; ++i) {
                        filterPixel(line.data() + 4 * std::size_t(columns.first[std::size_t(i)]),
                                    columns.weights.data() + std::size_t(i) * span,
                                    columns.count[std::size_t(i)], o + 4 * i);
                    }
                };
                int done = 0;
                for (const auto& [start, stop] : columns.fullRuns) {
                    filterFrom(done, start);
                    const std::size_t vectored = kernels::filterPixelRuns(
                        line.data(), columns.first.data() + start,
                        columns.weights.data() + std::size_t(start) * span, span,
                        o + 4 * std::size_t(start), std::size_t(stop - start));
                    filterFrom(start + int(vectored), stop);
                    done = stop;
                }
                filterFrom(done, width);
            }
        });
    }

private:
    // For each output column: the first input pixel (relative to the tile), the count and
    // the weights (kernel size + 1 per column) of the run of input pixels that make it, and
    // the runs of columns that read all their taps (for the vector kernel). The same for
    // every band of a render: made once, by the first band.
    struct ColumnTaps {
        std::int64_t x = 0, width = 0, tileBegin = 0, tileEnd = 0;
        std::vector<int> first, count;
        std::vector<float> weights;
        std::vector<std::pair<int, int>> fullRuns;
    };

    std::shared_ptr<const ColumnTaps> columnTaps(const PixelRect& out, const PixelRect& tile) const {
        std::lock_guard guard(columnsLock_);
        const ColumnTaps* made = columns_.get();
        if (made && made->x == out.x && made->width == out.width && made->tileBegin == tile.x &&
            made->tileEnd == tile.maxX())
            return columns_;
        auto taps = std::make_shared<ColumnTaps>();
        taps->x = out.x;
        taps->width = out.width;
        taps->tileBegin = tile.x;
        taps->tileEnd = tile.maxX();
        const auto n = std::size_t(out.width);
        const std::size_t span = kernel_.size() + 1;
        taps->first.assign(n, 0);
        taps->count.assign(n, 0);
        taps->weights.assign(n * span, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            tapAt(columnPosition(out.x + std::int64_t(i)), inside_.x, inside_.maxX(), tile.x,
                  tile.maxX(), taps->first[i], taps->count[i], taps->weights.data() + i * span);
        }
        for (std::size_t i = 0; i < n;) {
            if (taps->count[i] != int(span)) {
                ++i;
                continue;
            }
            const std::size_t begin = i;
            while (i < n && taps->count[i] == int(span)) ++i;
            taps->fullRuns.emplace_back(int(begin), int(i));
        }
        columns_ = std::move(taps);
        return columns_;
    }

    // Where the warp samples output column x and output row y: in 1/32 of the input's pixel
    // indices (centres at whole numbers). The whole grids' rows run downwards from y = 0, so
    // a row and its position change sign there.
    std::int64_t columnPosition(std::int64_t x) const { return warpSamplePosition(grid_, 0, x, 0); }
    std::int64_t rowPosition(std::int64_t y) const { return -warpSamplePosition(grid_, 1, 0, -y); }

    // The taps along one axis of the output pixel sampled at `q` (1/32 pixel): the first input
    // pixel (relative to the tile), how many, and their weights (kernel size + 1 floats, zero
    // past the count).
    void tapAt(std::int64_t q, std::int64_t insideBegin, std::int64_t insideEnd,
               std::int64_t tileBegin, std::int64_t tileEnd, int& first, int& count,
               float* weights) const {
        const std::size_t span = kernel_.size() + 1;
        first = count = 0;
        std::fill(weights, weights + span, 0.0f);
        const std::int64_t x0 = q >> 5;
        const double f = double(q & 31) / 32;
        double w[kMaxRun] = {};
        // Bilinear taps x0 and x0 + 1, each the Gaussian about a pixel of the picture.
        for (int tap = 0; tap < 2; ++tap) {
            const std::int64_t x = x0 + tap;
            if (!repeats_ && (x < insideBegin || x >= insideEnd)) continue;
            const double share = tap ? f : 1 - f;
            for (std::size_t k = 0; k < kernel_.size(); ++k)
                w[k + std::size_t(tap)] += share * kernel_[k];
        }
        // The run starts at x0 - reach; keep the part inside the tile.
        std::int64_t lo = x0 - reach_, hi = lo + std::int64_t(span);
        if (repeats_) {
            // Taps beyond the picture read its edge pixel: their weights move onto it.
            const std::int64_t begin = std::clamp(lo, insideBegin, insideEnd - 1);
            const std::int64_t last = std::clamp(hi - 1, insideBegin, insideEnd - 1);
            double folded[kMaxRun] = {};
            for (std::size_t k = 0; k < span; ++k) {
                const std::int64_t x = std::clamp(lo + std::int64_t(k), begin, last);
                folded[std::size_t(x - begin)] += w[k];
            }
            std::copy(folded, folded + span, w);
            lo = begin;
            hi = last + 1;
        }
        const std::int64_t skip = std::max<std::int64_t>(0, tileBegin - lo);
        lo = std::max(lo, tileBegin);
        hi = std::min(hi, tileEnd);
        if (hi <= lo) return;
        first = int(lo - tileBegin);
        count = int(hi - lo);
        for (std::int64_t k = 0; k < hi - lo; ++k) weights[k] = float(w[std::size_t(skip + k)]);
    }

    // The input pixels the filter reads for `a`.
    PixelRect sourceRect(const PixelRect& a) const {
        const std::optional<PixelRect> r = coveringPixels(inverse_.mapRect(a.toImageRect()));
        if (repeats_) {
            // The taps beyond the picture fall on its edges: the run, moved into it.
            if (!r) return inside_;
            const PixelRect grown = r->grown(2 + reach_);
            const auto into = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
                return std::clamp(v, lo, hi - 1);
            };
            const std::int64_t x0 = into(grown.x, inside_.x, inside_.maxX());
            const std::int64_t x1 = into(grown.maxX() - 1, inside_.x, inside_.maxX());
            const std::int64_t y0 = into(grown.y, inside_.y, inside_.maxY());
            const std::int64_t y1 = into(grown.maxY() - 1, inside_.y, inside_.maxY());
            return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        }
        if (!r) return inputs[0]->bounds.value_or(PixelRect{});
        const PixelRect grown = r->grown(2 + reach_);
        return inputs[0]->bounds ? grown.intersected(*inputs[0]->bounds) : grown;
    }

    // The sums of 8-bit rows, each value read as bytesToFloats reads it.
    static void sumByteRows(const std::uint8_t* const* rows, bool bgra, const float* w, int count,
                            float* acc, std::size_t length) {
        for (std::size_t x = kernels::sumWeightedByteRows(rows, bgra, w, count, acc, length);
             x < length; ++x) {
            // Red and blue change places in a blue-first row.
            const std::size_t at = bgra && x % 2 == 0 ? x ^ 2 : x;
            const auto value = [&](int k) { return float(rows[k][at]) * (1.0f / 255.0f); };
            float sum = value(0) * w[0];
            for (int k = 1; k < count; ++k) sum += value(k) * w[k];
            acc[x] = sum;
        }
    }

    // acc = sum of w[k] rows[k], each element summed in a register over the rows.
    static void sumRows(const float* const* rows, const float* w, int count, float* acc,
                        std::size_t length) {
        for (std::size_t x = kernels::sumWeightedRows(rows, w, count, acc, length); x < length;
             ++x) {
            float sum = rows[0][x] * w[0];
            for (int k = 1; k < count; ++k) sum += rows[k][x] * w[k];
            acc[x] = sum;
        }
    }

    static void filterPixel(const float* in, const float* w, int count, float* out) {
        float sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < 4; ++c) sum[c] += w[k] * in[4 * k + c];
        }
        std::copy(sum, sum + 4, out);
    }

    Affine inverse_;
    cv::Matx23d grid_;
    bool repeats_ = false;
    std::int64_t reach_ = 0;
    std::vector<double> kernel_;
    PixelRect inside_;
    mutable std::mutex columnsLock_;
    mutable std::shared_ptr<const ColumnTaps> columns_;
};

class ClampNode final : public ImageNode {
public:
    explicit ClampNode(NodePtr input) : box_(*input->bounds) {
        setExtent(ImageRect::infinite());
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const std::int64_t x0 = std::clamp(a.x, box_.x, box_.maxX() - 1);
        const std::int64_t x1 = std::clamp(a.maxX() - 1, box_.x, box_.maxX() - 1);
        const std::int64_t y0 = std::clamp(a.y, box_.y, box_.maxY() - 1);
        const std::int64_t y1 = std::clamp(a.maxY() - 1, box_.y, box_.maxY() - 1);
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // Inside the picture nothing repeats: its own pixels serve.
    std::optional<PixelRect> aliasRect(const PixelRect& active) const override {
        if (box_.contains(active)) return active;
        return std::nullopt;
    }
    const PixelRect* repeatedEdges() const override { return &box_; }
    const std::uint8_t* byteRow(const PixelRect& rect, std::int64_t y, bool& bgra) const override {
        if (!box_.contains(rect)) return nullptr;
        return inputs[0]->byteRow(rect, y, bgra);
    }
    bool writeBytes(const PixelRect& rect, std::uint8_t* data, std::size_t bytesPerRow,
                    bool bgra) const override {
        if (!box_.contains(rect)) return false;
        return inputs[0]->writeBytes(rect, data, bytesPerRow, bgra);
    }
    std::optional<YuvRegion> yuvRegion(const PixelRect& rect) const override {
        if (!box_.contains(rect)) return std::nullopt;
        return inputs[0]->yuvRegion(rect);
    }
    // Every pixel repeats one of the picture's within the region inputRect names.
    bool isOpaqueOver(const PixelRect& rect) const override {
        return inputs[0]->isOpaqueOver(inputRect(0, rect));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y =
                    std::clamp(out.rect.maxY() - 1 - row, src.rect.y, src.rect.maxY() - 1);
                const float* s = src.row(y);
                float* o = out.pixels.ptr<float>(row);
                // The edge pixel repeated left, the row's own pixels, the edge pixel right.
                const std::int64_t n = out.pixels.cols;
                const std::int64_t left = std::clamp(src.rect.x - out.rect.x, std::int64_t{0}, n);
                const std::int64_t right = std::clamp(src.rect.maxX() - out.rect.x, left, n);
                for (std::int64_t i = 0; i < left; ++i) std::memcpy(o + 4 * i, s, 16);
                if (right > left) {
                    std::memcpy(o + 4 * left, s + 4 * (out.rect.x + left - src.rect.x),
                                std::size_t(right - left) * 16);
                }
                const float* last = s + 4 * (src.rect.width - 1);
                for (std::int64_t i = right; i < n; ++i) std::memcpy(o + 4 * i, last, 16);
            }
        });
    }

private:
    PixelRect box_;
};

class PerspectiveNode final : public ImageNode {
public:
    // `inverse` maps output image space to input image space (3 x 3, homogeneous).
    PerspectiveNode(NodePtr input, const ImageRect& extent, const cv::Matx33d& inverse)
        : inverse_(inverse) {
        setExtent(extent);
        if (bounds) bounds = bounds->grown(1);
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect all = *inputs[0]->bounds;
        double xs[4], ys[4];
        const double cx[4] = {double(a.x), double(a.maxX()), double(a.x), double(a.maxX())};
        const double cy[4] = {double(a.y), double(a.y), double(a.maxY()), double(a.maxY())};
        for (int k = 0; k < 4; ++k) {
            const cv::Vec3d p = inverse_ * cv::Vec3d(cx[k], cy[k], 1);
            if (!(p[2] > 1e-9)) return all;  // the region reaches past the horizon
            xs[k] = p[0] / p[2];
            ys[k] = p[1] / p[2];
        }
        const auto [x0, x1] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
        const auto [y0, y1] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
        const std::optional<PixelRect> r =
            coveringPixels(ImageRect::make(x0, y0, x1 - x0, y1 - y0));
        return r ? r->grown(2).intersected(all) : all;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        if (in[0].rect.isEmpty()) {
            out.pixels.setTo(cv::Scalar::all(0));
            return;
        }
        // Output tile (col, row) -> image space -> input image space -> input tile.
        const double ax = double(out.rect.x) + 0.5, ay = double(out.rect.maxY()) - 0.5;
        const cv::Matx33d fromTile(1, 0, ax, 0, -1, ay, 0, 0, 1);
        const double ix = double(in[0].rect.x) + 0.5, iy = double(in[0].rect.maxY()) - 0.5;
        const cv::Matx33d toTile(1, 0, -ix, 0, -1, iy, 0, 0, 1);
        const cv::Matx33d map = toTile * inverse_ * fromTile;
        cv::Mat dst = out.pixels;
        cv::warpPerspective(in[0].pixels, dst, cv::Mat(map), dst.size(),
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
    }

private:
    cv::Matx33d inverse_;
};

// --- Point operations --------------------------------------------------------------------------

// A point operation over two inputs: fn(a, b, out, count) per row.
// Two images combined pixel by pixel. Drawing a layer over a backdrop (`overBackdrop`) leaves
// the backdrop as it is wherever the layer is transparent, so only the layer's own bounds are
// computed, and the backdrop's buffer is changed in place when the renderer allows it: a page
// of many small layers then costs about its layers' areas, not the page's area per layer.
class PairNode final : public ImageNode {
public:
    using RowFn = std::function<void(const float*, const float*, float*, std::size_t)>;
    PairNode(NodePtr a, NodePtr b, const ImageRect& extent, RowFn fn, bool overBackdrop = false)
        : fn_(std::move(fn)), overBackdrop_(overBackdrop) {
        setExtent(extent);
        inputs.push_back(std::move(a));
        inputs.push_back(std::move(b));
    }

    PixelRect inputRect(std::size_t input, const PixelRect& active) const override {
        if (input == 0 && overBackdrop_ && inputs[0]->bounds)
            return active.intersected(*inputs[0]->bounds);
        return active;
    }

    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        if (!overBackdrop_) {
            forEachRowBand(out, [&](int begin, int end) {
                for (int row = begin; row < end; ++row) {
                    fn_(in[0].pixels.ptr<float>(row), in[1].pixels.ptr<float>(row),
                        out.pixels.ptr<float>(row), static_cast<std::size_t>(out.pixels.cols));
                }
            });
            return;
        }
        // Outside the layer the backdrop is copied; inside, combined straight into `out`.
        const Tile& s = in[0];
        const Tile& d = in[1];
        const std::int64_t left = s.rect.isEmpty() ? 0 : s.rect.x - out.rect.x;
        const std::int64_t width = s.rect.isEmpty() ? 0 : s.rect.width;
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                const float* back = d.pixels.ptr<float>(row);
                float* o = out.pixels.ptr<float>(row);
                const auto n = static_cast<std::size_t>(out.pixels.cols);
                if (width == 0 || y < s.rect.y || y >= s.rect.maxY()) {
                    std::memcpy(o, back, n * 16);
                    continue;
                }
                std::memcpy(o, back, static_cast<std::size_t>(left) * 16);
                fn_(s.row(y), back + 4 * left, o + 4 * left, static_cast<std::size_t>(width));
                const auto after = static_cast<std::size_t>(left + width);
                std::memcpy(o + 4 * after, back + 4 * after, (n - after) * 16);
            }
        });
    }

    std::optional<std::size_t> inPlaceInput() const override {
        if (!overBackdrop_) return std::nullopt;
        return std::size_t{1};
    }
    // Where the layer does not reach, the backdrop's own bytes (a band of a frame beside its
    // title goes without float buffers).
    bool writeBytes(const PixelRect& rect, std::uint8_t* data, std::size_t bytesPerRow,
                    bool bgra) const override {
        if (!overBackdrop_ || rect.isEmpty() || !inputs[0]->bounds ||
            !inputs[0]->bounds->intersected(rect).isEmpty())
            return false;
        return inputs[1]->writeBytes(rect, data, bytesPerRow, bgra);
    }
    std::optional<YuvRegion> yuvRegion(const PixelRect& rect) const override {
        if (!overBackdrop_ || rect.isEmpty() || !inputs[0]->bounds ||
            !inputs[0]->bounds->intersected(rect).isEmpty())
            return std::nullopt;
        return inputs[1]->yuvRegion(rect);
    }
    void computeInPlace(const Tile& inout, const std::vector<Tile>& in) const override {
        drawOver(inout, in[0]);
    }

private:
    // Combines the layer's pixels (covering part of `backdrop`) into the backdrop, in place.
    void drawOver(const Tile& backdrop, const Tile& layer) const {
        if (layer.rect.isEmpty()) return;
        const std::size_t offset = static_cast<std::size_t>(layer.rect.x - backdrop.rect.x) * 4;
        const std::int64_t top = layer.rect.maxY();
        const int skipped = static_cast<int>(backdrop.rect.maxY() - top);
        forEachRowBand(layer, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                float* under = backdrop.pixels.ptr<float>(skipped + row) + offset;
                fn_(layer.pixels.ptr<float>(row), under, under,
                    static_cast<std::size_t>(layer.pixels.cols));
            }
        });
    }

    RowFn fn_;
    bool overBackdrop_;
};

// a + (b - a) k: the dissolve, which renders two bitmaps to bytes without float buffers.
class DissolveNode final : public ImageNode {
public:
    DissolveNode(NodePtr a, NodePtr b, const ImageRect& extent, float k) : k_(k) {
        setExtent(extent);
        inputs.push_back(std::move(a));
        inputs.push_back(std::move(b));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const float k = k_;
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const float* x = in[0].pixels.ptr<float>(row);
                const float* y = in[1].pixels.ptr<float>(row);
                float* o = out.pixels.ptr<float>(row);
                mixRow(x, y, o, std::size_t(out.pixels.cols), k);
            }
        });
    }
    bool isPointOperation() const override { return true; }
    void computeRow(const float* const* in, float* out, std::size_t n, std::int64_t,
                    std::int64_t) const override {
        mixRow(in[0], in[1], out, n, k_);
    }
    bool writeBytes(const PixelRect& rect, std::uint8_t* data, std::size_t bytesPerRow,
                    bool bgra) const override {
        bool bgraA = false, bgraB = false;
        if (rect.isEmpty() || !inputs[0]->byteRow(rect, rect.y, bgraA) ||
            !inputs[1]->byteRow(rect, rect.y, bgraB)) {
            return false;
        }
        const int rows = static_cast<int>(rect.height);
        const double stripes = std::clamp(double(rect.area()) / 16384, 1.0, double(rows));
        cv::parallel_for_(
            cv::Range(0, rows),
            [&](const cv::Range& range) {
                for (int row = range.start; row < range.end; ++row) {
                    const std::int64_t y = rect.maxY() - 1 - row;
                    bool order = false;
                    const std::uint8_t* a = inputs[0]->byteRow(rect, y, order);
                    const std::uint8_t* b = inputs[1]->byteRow(rect, y, order);
                    mixBytesRow(a, bgraA != bgra, b, bgraB != bgra,
                                data + std::size_t(row) * bytesPerRow, std::size_t(rect.width), k_);
                }
            },
            stripes);
        return true;
    }

private:
    static void mixRow(const float* x, const float* y, float* o, std::size_t n, float k) {
        mixFloats(x, y, o, 4 * n, k);
    }

    float k_;
};

// A layer drawn over one colour on whole pixels (a crop of a constant), clear elsewhere: what
// the layer over that crop gives, s + d (1 - alpha s) as sourceOverRow weighs it, without a
// buffer filled with the colour underneath.
class OverColorNode final : public ImageNode {
public:
    OverColorNode(NodePtr layer, const Pixel4& color, const PixelRect& area,
                  const ImageRect& extent)
        : color_(color), area_(area) {
        setExtent(extent);
        inputs.push_back(std::move(layer));
    }
    PixelRect inputRect(std::size_t, const PixelRect& active) const override {
        return inputs[0]->bounds ? active.intersected(*inputs[0]->bounds) : active;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& s = in[0];
        const auto n = out.rect.width;
        const std::int64_t c0 = std::clamp(area_.x - out.rect.x, std::int64_t{0}, n);
        const std::int64_t c1 = std::clamp(area_.maxX() - out.rect.x, c0, n);
        const std::int64_t left = s.rect.isEmpty() ? 0 : s.rect.x - out.rect.x;
        const std::int64_t right = s.rect.isEmpty() ? 0 : left + s.rect.width;
        const float clear[4] = {0, 0, 0, 0};
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                const bool colored = y >= area_.y && y < area_.maxY();
                const bool layered = !s.rect.isEmpty() && y >= s.rect.y && y < s.rect.maxY();
                const float* layer = layered ? s.row(y) - 4 * left : nullptr;
                float* o = out.pixels.ptr<float>(row);
                // Columns [from, to) over one backdrop value, drawn under the layer or not.
                auto run = [&](std::int64_t from, std::int64_t to, const float* d, bool under) {
                    if (under) {
                        sourceOverColor(layer + 4 * from, d, o + 4 * from, std::size_t(to - from));
                        return;
                    }
                    for (std::int64_t i = from; i < to; ++i) std::memcpy(o + 4 * i, d, 16);
                };
                const std::int64_t cuts[] = {0, left, right, c0, c1, n};
                std::int64_t sorted[6];
                std::copy(std::begin(cuts), std::end(cuts), sorted);
                std::sort(std::begin(sorted), std::end(sorted));
                for (int k = 0; k + 1 < 6; ++k) {
                    const std::int64_t from = std::clamp(sorted[k], std::int64_t{0}, n);
                    const std::int64_t to = std::clamp(sorted[k + 1], from, n);
                    if (from == to) continue;
                    const bool inColor = colored && from >= c0 && from < c1;
                    run(from, to, inColor ? color_.data() : clear,
                        layered && from >= left && from < right);
                }
            }
        });
    }

private:
    Pixel4 color_;
    PixelRect area_;
};

// The dissolve towards one colour over whole pixels (a crop of a constant), clear elsewhere:
// the same a + (b - a) k with b that colour or 0, without a buffer of the colour to read.
class DissolveToColorNode final : public ImageNode {
public:
    DissolveToColorNode(NodePtr a, const Pixel4& color, const PixelRect& area,
                        const ImageRect& extent, float k)
        : color_(color), area_(area), k_(k) {
        setExtent(extent);
        inputs.push_back(std::move(a));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                mixRow(in[0].pixels.ptr<float>(row), out.pixels.ptr<float>(row),
                       std::size_t(out.pixels.cols), out.rect.x, out.rect.maxY() - 1 - row);
            }
        });
    }
    bool isPointOperation() const override { return true; }
    void computeRow(const float* const* in, float* out, std::size_t n, std::int64_t x,
                    std::int64_t y) const override {
        mixRow(in[0], out, n, x, y);
    }

private:
    // The row at height y from column `left`.
    void mixRow(const float* x, float* o, std::size_t n, std::int64_t left, std::int64_t y) const {
        const float k = k_;
        const auto width = std::int64_t(n);
        const std::int64_t x0 = std::clamp(area_.x - left, std::int64_t{0}, width);
        const std::int64_t x1 = std::clamp(area_.maxX() - left, x0, width);
        const bool inside = y >= area_.y && y < area_.maxY();
        const std::size_t first = inside ? std::size_t(4 * x0) : 0;
        const std::size_t last = inside ? std::size_t(4 * x1) : 0;
        const std::size_t count = 4 * n;
        const float clear[4] = {0, 0, 0, 0};
        mixFloatsTowards(x, clear, o, first, k);
        mixFloatsTowards(x + first, color_.data(), o + first, last - first, k);
        mixFloatsTowards(x + last, clear, o + last, count - last, k);
    }

    Pixel4 color_;
    PixelRect area_;
    float k_;
};

// Inputs: image, background, mask; or image and mask alone over a clear background.
class MaskBlendNode final : public ImageNode {
public:
    MaskBlendNode(NodePtr image, NodePtr background, NodePtr mask, MaskChannel channel)
        : channel_(channel) {
        setExtent(background ? image->extent.united(background->extent) : image->extent);
        if (background) {
            inputs = {std::move(image), std::move(background), std::move(mask)};
        } else {
            inputs = {std::move(image), std::move(mask)};
        }
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const bool clearBackground = in.size() == 2;
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const float* s = in[0].pixels.ptr<float>(row);
                const float* m = in.back().pixels.ptr<float>(row);
                float* o = out.pixels.ptr<float>(row);
                const int n = out.pixels.cols;
                if (clearBackground) {
                    for (int i = 0; i < n; ++i, s += 4, m += 4, o += 4) {
                        const float w = weight(m);
                        for (int k = 0; k < 4; ++k) o[k] = 0 + w * (s[k] - 0);
                    }
                    continue;
                }
                const float* bg = in[1].pixels.ptr<float>(row);
                for (int i = 0; i < n; ++i, s += 4, bg += 4, m += 4, o += 4) {
                    const float w = weight(m);
                    for (int k = 0; k < 4; ++k) o[k] = bg[k] + w * (s[k] - bg[k]);
                }
            }
        });
    }

private:
    float weight(const float* m) const {
        float w = channel_ == MaskChannel::alpha ? m[3]
                  : channel_ == MaskChannel::red ? m[0]
                                                 : 0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2];
        return w > 0 ? (w < 1 ? w : 1) : 0;
    }

    MaskChannel channel_;
};

// Unpremultiplied colour through a row function, premultiplied again.
class ColorNode final : public ImageNode {
public:
    ColorNode(NodePtr input, ColorFunction fn) : fn_(std::move(fn)) {
        extent = input->extent;
        bounds = input->bounds;
        inputs.push_back(std::move(input));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const float* s = in[0].pixels.ptr<float>(row);
                float* o = out.pixels.ptr<float>(row);
                const auto n = static_cast<std::size_t>(out.pixels.cols);
                unpremultiplyRow(s, o, n);
                fn_(o, n);
                premultiplyRow(o, n);
            }
        });
    }
    bool isColorStage() const override { return true; }
    void applyColorStage(float* rgba, std::size_t n, std::int64_t, std::int64_t) const override {
        fn_(rgba, n);
    }

private:
    ColorFunction fn_;
};

// A colour matrix on unpremultiplied colour, premultiplied again, in one pass per row.
class MatrixNode final : public ImageNode {
public:
    MatrixNode(NodePtr input, const float (&columns)[4][4], const float (&bias)[4]) {
        extent = input->extent;
        bounds = input->bounds;
        std::copy(&columns[0][0], &columns[0][0] + 16, &columns_[0][0]);
        std::copy(bias, bias + 4, bias_);
        inputs.push_back(std::move(input));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                colorMatrixPremultipliedRow(
                    in[0].pixels.ptr<float>(row), out.pixels.ptr<float>(row),
                    static_cast<std::size_t>(out.pixels.cols), columns_, bias_);
            }
        });
    }
    bool isColorStage() const override { return true; }
    void applyColorStage(float* rgba, std::size_t n, std::int64_t, std::int64_t) const override {
        colorMatrixRow(rgba, n, columns_, bias_);
    }

private:
    float columns_[4][4];
    float bias_[4];
};

// --- Neighbourhoods ----------------------------------------------------------------------------

// The input over `active` grown by `reach`, with zeros where the input tile does not reach.
// Returns a view of the padded region's inner part whose parent holds the margin, so OpenCV's
// filters read real neighbours instead of inventing a border.
cv::Mat paddedInput(const Tile& in, const PixelRect& active, std::int64_t reach, cv::Mat& storage) {
    const PixelRect padded = active.grown(reach);
    if (in.rect == padded) {
        return in.pixels(cv::Rect(static_cast<int>(reach), static_cast<int>(reach),
                                  static_cast<int>(active.width), static_cast<int>(active.height)));
    }
    storage.create(static_cast<int>(padded.height), static_cast<int>(padded.width), CV_32FC4);
    storage.setTo(cv::Scalar::all(0));
    if (!in.rect.isEmpty()) {
        in.pixels.copyTo(
            storage(cv::Rect(static_cast<int>(in.rect.x - padded.x),
                             static_cast<int>(padded.maxY() - in.rect.maxY()),
                             static_cast<int>(in.rect.width), static_cast<int>(in.rect.height))));
    }
    return storage(cv::Rect(static_cast<int>(reach), static_cast<int>(reach),
                            static_cast<int>(active.width), static_cast<int>(active.height)));
}

class BlurNode final : public ImageNode {
public:
    BlurNode(NodePtr input, double sigma) : sigma_(sigma), coarse_(sigma) {
        reach_ = static_cast<std::int64_t>(std::ceil(3 * sigma));
        setExtent(input->extent.insetBy(double(reach_)));
        inputs.push_back(std::move(input));
    }
    // The whole neighbourhood, clear parts included: the renderer clears them in the input's
    // own buffer, so the filter reads its margin in place instead of from a padded copy.
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        return a.grown(coarse_.usable() ? coarse_.reach() : reach_);
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        // Large blurs run on a coarser grid (CoarseGaussian.h), at a small fraction of the cost.
        if (coarse_.usable()) {
            coarse_.apply(in[0], out);
            return;
        }
        cv::Mat storage;
        const cv::Mat src = paddedInput(in[0], out.rect, reach_, storage);
        const int size = static_cast<int>(2 * reach_ + 1);
        stripedGaussianBlur(src, out.pixels, size, sigma_, cv::BORDER_CONSTANT);
    }

private:
    double sigma_;
    CoarseGaussian coarse_;
    std::int64_t reach_ = 0;
};

class MorphologyNode final : public ImageNode {
public:
    MorphologyNode(NodePtr input, double radius, bool maximum) : maximum_(maximum) {
        reach_ = static_cast<std::int64_t>(std::ceil(radius));
        setExtent(maximum ? input->extent.insetBy(radius) : input->extent);
        if (!maximum) bounds = input->bounds;
        const int size = static_cast<int>(2 * reach_ + 1);
        kernel_ = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size));
        inputs.push_back(std::move(input));
    }
    // The whole neighbourhood, clear parts included: the renderer clears them in the input's
    // own buffer, so the filter reads its margin in place instead of from a padded copy.
    PixelRect inputRect(std::size_t, const PixelRect& a) const override { return a.grown(reach_); }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        cv::Mat storage;
        const cv::Mat src = paddedInput(in[0], out.rect, reach_, storage);
        cv::Mat dst = out.pixels;
        if (maximum_) {
            cv::dilate(src, dst, kernel_, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
        } else {
            cv::erode(src, dst, kernel_, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                      cv::Scalar::all(0));
        }
    }

private:
    bool maximum_;
    std::int64_t reach_ = 0;
    cv::Mat kernel_;
};

// --- Row functions -----------------------------------------------------------------------------

// o = s fs + d fd with the Porter-Duff factors of one operation.
template <class Factors>
void compositeWith(const float* s, const float* d, float* o, std::size_t n, Factors factors) {
    for (std::size_t i = 0; i < n; ++i, s += 4, d += 4, o += 4) {
        const auto [fs, fd] = factors(s[3], d[3]);
        o[0] = s[0] * fs + d[0] * fd;
        o[1] = s[1] * fs + d[1] * fd;
        o[2] = s[2] * fs + d[2] * fd;
        o[3] = s[3] * fs + d[3] * fd;
    }
}

void compositeRow(Composite op, const float* s, const float* d, float* o, std::size_t n) {
    using F = std::pair<float, float>;
    switch (op) {
        case Composite::sourceOver:
            return sourceOverRow(s, d, o, n);
        case Composite::sourceIn:
            return compositeWith(s, d, o, n, [](float, float ad) { return F{ad, 0}; });
        case Composite::sourceOut:
            return compositeWith(s, d, o, n, [](float, float ad) { return F{1 - ad, 0}; });
        case Composite::sourceAtop:
            return compositeWith(s, d, o, n, [](float as, float ad) { return F{ad, 1 - as}; });
        case Composite::destinationOver:
            return compositeWith(s, d, o, n, [](float, float ad) { return F{1 - ad, 1}; });
        case Composite::destinationIn:
            return compositeWith(s, d, o, n, [](float as, float) { return F{0, as}; });
        case Composite::destinationOut:
            return compositeWith(s, d, o, n, [](float as, float) { return F{0, 1 - as}; });
        case Composite::addition:
            return compositeWith(s, d, o, n, [](float, float) { return F{1, 1}; });
    }
}

ImageRect compositeExtent(Composite op, const ImageRect& s, const ImageRect& d) {
    switch (op) {
        case Composite::sourceIn:
        case Composite::destinationIn:
            return s.intersected(d);
        case Composite::sourceOut:
            return s;
        case Composite::sourceAtop:
        case Composite::destinationOut:
            return d;
        default:
            return s.united(d);
    }
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

// --- Image -----------------------------------------------------------------------------------

ImageRect Image::extent() const {
    return node_ ? node_->extent : ImageRect::empty();
}

Image Image::constant(const Color4& color) {
    if (!finiteColor(color)) return {};
    return wrap(std::make_shared<ConstantNode>(premultiplied(color)));
}

Image Image::fromBitmap(const QImage& bitmap) {
    if (bitmap.isNull()) return {};
    QImage pixels = bitmap;
    if (pixels.format() != QImage::Format_ARGB32_Premultiplied &&
        pixels.format() != QImage::Format_RGBA8888_Premultiplied) {
        pixels = bitmap.hasAlphaChannel()
                     ? bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                     : bitmap.convertToFormat(QImage::Format_RGBX8888);
        if (pixels.isNull()) return {};
        if (pixels.format() == QImage::Format_RGBX8888) {
            pixels.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
        }
    }
    return wrap(std::make_shared<BitmapNode>(std::move(pixels)));
}

Image Image::fromDecodedBitmap(const QImage& bitmap, std::shared_ptr<const YuvSource> planes) {
    if (!planes || bitmap.format() != QImage::Format_ARGB32_Premultiplied ||
        planes->width != bitmap.width() || planes->height != bitmap.height())
        return fromBitmap(bitmap);
    return wrap(std::make_shared<BitmapNode>(bitmap, std::move(planes)));
}

Image Image::fromPixels(const cv::Mat& pixels) {
    if (pixels.empty() || pixels.type() != CV_32FC4) return {};
    return wrap(std::make_shared<PixelsNode>(pixels));
}

Image Image::generated(const ImageRect& extent, RowGenerator generator) {
    if (!generator || extent.isEmpty()) return {};
    return wrap(std::make_shared<GeneratorNode>(extent, std::move(generator)));
}

Image Image::linearGradient(ImagePoint p0, ImagePoint p1, const Color4& c0, const Color4& c1) {
    if (!(finite(p0.x) && finite(p0.y) && finite(p1.x) && finite(p1.y)) || !finiteColor(c0) ||
        !finiteColor(c1)) {
        return {};
    }
    struct Ends {
        float from[4], to[4];
    } ends{};
    const Pixel4 a = premultiplied(c0), b = premultiplied(c1);
    std::copy(a.begin(), a.end(), ends.from);
    std::copy(b.begin(), b.end(), ends.to);
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, length2 = dx * dx + dy * dy;
    return generated(ImageRect::infinite(),
                     [=](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
                         // t grows by a fixed step along the row.
                         const double py = double(y) + 0.5 - p0.y;
                         const double px = double(x) + 0.5 - p0.x;
                         const double start = length2 > 0 ? (px * dx + py * dy) / length2 : 0;
                         const double step = length2 > 0 ? dx / length2 : 0;
                         rampRow(o, n, ends.from, ends.to, start, step);
                     });
}

Image Image::radialGradient(ImagePoint centre, double r0, double r1, const Color4& c0,
                            const Color4& c1) {
    if (!(finite(centre.x) && finite(centre.y) && finite(r0) && finite(r1)) || !finiteColor(c0) ||
        !finiteColor(c1)) {
        return {};
    }
    const Pixel4 a = premultiplied(c0), b = premultiplied(c1);
    return generated(
        ImageRect::infinite(), [=](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
            const double py = double(y) + 0.5 - centre.y;
            std::size_t i = kernels::radialRow(x, py, centre.x, r0, r1, a.data(), b.data(), n, o);
            for (o += 4 * i; i < n; ++i, o += 4) {
                const double px = double(x + std::int64_t(i)) + 0.5 - centre.x;
                const double d = std::sqrt(px * px + py * py);
                double t = r1 != r0 ? (d - r0) / (r1 - r0) : (d < r0 ? 0 : 1);
                t = std::clamp(t, 0.0, 1.0);
                for (int k = 0; k < 4; ++k) o[k] = lerp(a[k], b[k], float(t));
            }
        });
}

Image Image::roundedRectangle(const ImageRect& rect, double radius, const Color4& color) {
    const ImageRect r = rect.normalized();
    if (!r.isFinite() || !finite(radius) || !finiteColor(color)) return {};
    const double rad = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    const Pixel4 c = premultiplied(color);
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const double hx = r.width / 2 - rad, hy = r.height / 2 - rad;
    return generated(r, [=](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
        const double qy = std::abs(double(y) + 0.5 - cy) - hy;
        for (std::size_t i = 0; i < n; ++i, o += 4) {
            const double qx = std::abs(double(x + std::int64_t(i)) + 0.5 - cx) - hx;
            // Signed distance to the rounded box; coverage over one pixel's width.
            const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
            const double distance =
                std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rad;
            const float coverage = float(std::clamp(0.5 - distance, 0.0, 1.0));
            for (int k = 0; k < 4; ++k) o[k] = c[k] * coverage;
        }
    });
}

Image Image::cropped(const ImageRect& rect) const {
    if (!node_) return {};
    const ImageRect r = rect.normalized();
    if (r.isEmpty()) return {};
    if (r.isInfinite()) return *this;
    return wrap(std::make_shared<CropNode>(node_, r));
}

Image Image::transformed(const Affine& transform, Sampling sampling) const {
    if (!node_ || !transform.isFinite()) return {};
    const std::optional<Affine> inverse = transform.inverted();
    if (!inverse) return {};
    if (transform.a == 1 && transform.b == 0 && transform.c == 0 && transform.d == 1) {
        if (transform.tx == 0 && transform.ty == 0) return *this;
        if (transform.tx == std::trunc(transform.tx) && transform.ty == std::trunc(transform.ty) &&
            std::abs(transform.tx) < 1e12 && std::abs(transform.ty) < 1e12) {
            return wrap(std::make_shared<ShiftNode>(node_, std::int64_t(transform.tx),
                                                    std::int64_t(transform.ty)));
        }
    }
    Image source = *this;
    int interpolation = cv::INTER_LINEAR;
    if (sampling == Sampling::highQuality) {
        // Reducing: low-pass first so that detail finer than the new pixels does not alias.
        const double sx = std::hypot(transform.a, transform.b);
        const double sy = std::hypot(transform.c, transform.d);
        const double shrink = std::min(sx, sy);
        if (shrink < 0.8) {
            const double sigma = 0.5 * std::sqrt(1 / (shrink * shrink) - 1);
            // Without rotation or shear the low-pass and the warp run as one separable filter.
            if (transform.b == 0 && transform.c == 0 &&
                2 * std::ceil(3 * sigma) + 2 <= ReduceNode::kMaxRun) {
                if (node_->bounds)
                    return wrap(std::make_shared<ReduceNode>(node_, transform, *inverse, sigma));
                // A clamped picture: the filter reads the picture and repeats its edges.
                if (const PixelRect* box = node_->repeatedEdges(); box && !box->isEmpty()) {
                    return wrap(std::make_shared<ReduceNode>(node_->inputs[0], transform,
                                                             *inverse, sigma, *box));
                }
            }
            source = gaussianBlurred(sigma).cropped(extent());
        } else {
            interpolation = cv::INTER_CUBIC;
        }
        if (source.isEmpty()) return {};
    }
    return wrap(std::make_shared<TransformNode>(source.node_, transform, *inverse, interpolation));
}

Image Image::lanczosScaled(double scale, double aspectRatio) const {
    if (!node_ || !finite(scale) || !finite(aspectRatio) || !(scale > 0) || !(aspectRatio > 0)) {
        return {};
    }
    const Affine map = Affine::scale(scale * aspectRatio, scale);
    const std::optional<Affine> inverse = map.inverted();
    if (!inverse) return {};
    Image source = *this;
    const double shrink = std::min(scale * aspectRatio, scale);
    if (shrink < 1) {
        const double sigma = 0.5 * std::sqrt(1 / (shrink * shrink) - 1);
        source = gaussianBlurred(sigma).cropped(extent());
        if (source.isEmpty()) return {};
    }
    return wrap(std::make_shared<TransformNode>(source.node_, map, *inverse, cv::INTER_LANCZOS4));
}

Image Image::clampedToExtent() const {
    if (!node_ || !node_->bounds) return *this;
    return wrap(std::make_shared<ClampNode>(node_));
}

Image Image::perspective(ImagePoint tl, ImagePoint tr, ImagePoint br, ImagePoint bl) const {
    if (!node_ || !node_->extent.isFinite()) return {};
    for (const ImagePoint& p : {tl, tr, br, bl}) {
        if (!finite(p.x) || !finite(p.y)) return {};
    }
    const ImageRect e = node_->extent;
    const cv::Point2f from[4] = {{float(e.x), float(e.maxY())},
                                 {float(e.maxX()), float(e.maxY())},
                                 {float(e.maxX()), float(e.y)},
                                 {float(e.x), float(e.y)}};
    const cv::Point2f to[4] = {{float(tl.x), float(tl.y)},
                               {float(tr.x), float(tr.y)},
                               {float(br.x), float(br.y)},
                               {float(bl.x), float(bl.y)}};
    cv::Mat inverse;
    try {
        inverse = cv::getPerspectiveTransform(to, from, cv::DECOMP_SVD);
    } catch (const cv::Exception&) {
        return {};
    }
    if (inverse.empty() || !cv::checkRange(inverse)) return {};
    const double x0 = std::min({tl.x, tr.x, br.x, bl.x}), x1 = std::max({tl.x, tr.x, br.x, bl.x});
    const double y0 = std::min({tl.y, tr.y, br.y, bl.y}), y1 = std::max({tl.y, tr.y, br.y, bl.y});
    const ImageRect extent = ImageRect::make(x0, y0, x1 - x0, y1 - y0);
    if (extent.isEmpty()) return {};
    return wrap(std::make_shared<PerspectiveNode>(node_, extent, cv::Matx33d(inverse)));
}

Image Image::composited(Composite op, const Image& backdrop) const {
    if (!node_ && !backdrop.node_) return {};
    const Image s = node_ ? *this : Image();
    const ImageRect e = compositeExtent(op, extent(), backdrop.extent());
    if (e.isEmpty()) return {};
    // With one side empty the result is the other side or nothing.
    if (!node_ || !backdrop.node_) {
        const bool keepSource = node_ != nullptr;
        const bool shown = keepSource
                               ? (op == Composite::sourceOver || op == Composite::sourceOut ||
                                  op == Composite::destinationOver || op == Composite::addition)
                               : (op == Composite::sourceOver || op == Composite::destinationOver ||
                                  op == Composite::sourceAtop || op == Composite::destinationOut ||
                                  op == Composite::addition);
        return shown ? (keepSource ? *this : backdrop) : Image();
    }
    // Over a crop of one colour, the colour is not made into a buffer first.
    if (const auto* crop = dynamic_cast<const CropNode*>(backdrop.node_.get());
        crop && op == Composite::sourceOver) {
        const auto* color = dynamic_cast<const ConstantNode*>(crop->inputs[0].get());
        if (color && crop->bounds) {
            return wrap(std::make_shared<OverColorNode>(node_, color->color(), *crop->bounds, e));
        }
    }
    return wrap(std::make_shared<PairNode>(
        node_, backdrop.node_, e,
        [op](const float* a, const float* b, float* o, std::size_t n) {
            compositeRow(op, a, b, o, n);
        },
        op == Composite::sourceOver));
}

Image Image::blended(BlendOp op, const Image& backdrop) const {
    if (!node_) return backdrop;
    if (!backdrop.node_) return *this;
    // Every blend mode leaves the backdrop unchanged under a transparent layer.
    return wrap(std::make_shared<PairNode>(
        node_, backdrop.node_, extent().united(backdrop.extent()),
        [op](const float* a, const float* b, float* o, std::size_t n) { blendRow(op, a, b, o, n); },
        true));
}

Image Image::dissolved(const Image& target, double t) const {
    if (!finite(t)) return {};
    const float k = float(std::clamp(t, 0.0, 1.0));
    const Image a = node_ ? *this : Image::constant({});
    const Image b = target.node_ ? target : Image::constant({});
    if (!node_ && !target.node_) return {};
    const ImageRect e = extent().united(target.extent());
    // Towards a crop of one colour, the colour is not made into a buffer first.
    if (const auto* crop = dynamic_cast<const CropNode*>(b.node_.get()); crop && node_) {
        const auto* color = dynamic_cast<const ConstantNode*>(crop->inputs[0].get());
        if (color && crop->bounds) {
            return wrap(std::make_shared<DissolveToColorNode>(a.node_, color->color(),
                                                              *crop->bounds, e, k));
        }
    }
    return wrap(std::make_shared<DissolveNode>(a.node_, b.node_, e, k));
}

Image Image::blendedWithMask(const Image& background, const Image& mask,
                             MaskChannel channel) const {
    if (!node_ && !background.node_) return {};
    const Image clear = Image::constant({});
    const Image s = node_ ? *this : clear;
    const Image m = mask.node_ ? mask : clear;
    // Over nothing the background is not read at all.
    auto node = std::make_shared<MaskBlendNode>(s.node_, background.node_, m.node_, channel);
    // An empty side takes no room in the extent.
    node->extent = extent().united(background.extent());
    node->bounds = node->extent.isFinite() ? coveringPixels(node->extent) : std::nullopt;
    return wrap(std::move(node));
}

Image Image::colorMatrix(const ColorMatrix& m) const {
    for (const auto* v : {&m.r, &m.g, &m.b, &m.a, &m.bias}) {
        for (float f : *v) {
            if (!finite(f)) return {};
        }
    }
    struct Columns {
        float columns[4][4];
        float bias[4];
    } c{};
    for (int k = 0; k < 4; ++k) {
        c.columns[k][0] = m.r[k];
        c.columns[k][1] = m.g[k];
        c.columns[k][2] = m.b[k];
        c.columns[k][3] = m.a[k];
        c.bias[k] = m.bias[k];
    }
    if (!node_) return *this;
    return wrap(std::make_shared<MatrixNode>(node_, c.columns, c.bias));
}

Image Image::mappedColors(ColorFunction function) const {
    if (!node_ || !function) return *this;
    return wrap(std::make_shared<ColorNode>(node_, std::move(function)));
}

Image Image::colorCube(std::shared_ptr<const std::vector<float>> cube, int dimension) const {
    if (!node_) return {};
    if (!cube || dimension < 2 || dimension > 256 ||
        cube->size() != std::size_t(dimension) * dimension * dimension * 4) {
        return {};
    }
    return mappedColors([cube, dimension](float* p, std::size_t n) {
        cubeLookupRow(cube->data(), dimension, p, n);
    });
}

Image Image::gaussianBlurred(double sigma) const {
    if (!node_) return {};
    if (!finite(sigma)) return {};
    if (sigma <= 0) return *this;
    if (sigma > 2000) return {};
    return wrap(std::make_shared<BlurNode>(node_, sigma));
}

Image Image::morphology(double radius, bool maximum) const {
    if (!node_) return {};
    if (!finite(radius)) return {};
    if (radius <= 0) return *this;
    if (radius > 2000) return {};
    return wrap(std::make_shared<MorphologyNode>(node_, radius, maximum));
}

bool isOpaqueOver(const Image& image, const ImageRect& rect) {
    if (image.isEmpty() || !renderShortcuts()) return false;
    const std::optional<PixelRect> pixels = pixelsCentredIn(rect);
    return pixels && !pixels->isEmpty() && image.node()->isOpaqueOver(*pixels);
}

}  // namespace pelmora
