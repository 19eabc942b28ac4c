/*
 * Builds graph nodes for image operations supplied as functions. The public functions at the end
 * check their arguments, make one node around the caller's function and pass it through `wrap`;
 * they compute no pixels themselves. Pixels are produced later, when a node's `inputRect` has said
 * which region it needs and `compute` gets input tiles and an output tile. Rectangles have y
 * pointing up while matrix rows run from the top, so each conversion between them counts down from
 * `maxY()`.
 */
#include "platform/imaging/ImageCombine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/PixelRows.h"

namespace pelmora {
namespace {

using NodePtr = std::shared_ptr<const ImageNode>;

constexpr std::size_t kMaxInputs = 16;

// A finite extent without pixel bounds gives the empty image, so a finite node that gets past here
// has `bounds` for others to clip with.
Image wrap(std::shared_ptr<ImageNode> node) {
    if (!node || node->extent.isEmpty()) return Image();
    if (node->extent.isFinite() && !node->bounds) return Image();
    return Image(std::move(node));
}

class CombineNode final : public ImageNode {
public:
    CombineNode(std::vector<NodePtr> ins, const ImageRect& e, CombineFunction fn)
        : fn_(std::move(fn)) {
        setExtent(e);
        inputs = std::move(ins);
    }
    // Row 0 is the top of the tile: with rect.y 10 and height 4, row 0 is handed over as y 13 and
    // row 3 as y 10. The bands may run on several threads, so `fn_` must tolerate simultaneous
    // calls.
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        forEachRowBand(out, [&](int begin, int end) {
            // At most kMaxInputs inputs (checked when made): the row pointers live on the stack.
            std::array<const float*, kMaxInputs> rows{};
            for (int row = begin; row < end; ++row) {
                // The output's row index is used for each input too, so the input tiles must cover
                // the same rectangle as `out`.
                for (std::size_t k = 0; k < in.size(); ++k) rows[k] = in[k].pixels.ptr<float>(row);
                fn_(rows.data(), out.pixels.ptr<float>(row),
                    static_cast<std::size_t>(out.pixels.cols), out.rect.x,
                    out.rect.maxY() - 1 - row);
            }
        });
    }

    bool isPointOperation() const override { return true; }
    // The same function on rows the caller supplies, so a point operation can run without tiles.
    // It must agree with `compute` for the same position.
    void computeRow(const float* const* in, float* out, std::size_t n, std::int64_t x,
                    std::int64_t y) const override {
        fn_(in, out, n, x, y);
    }

private:
    CombineFunction fn_;
};

class PlacedColorNode final : public ImageNode {
public:
    PlacedColorNode(NodePtr input, PlacedColorFunction fn) : fn_(std::move(fn)) {
        // Colours change but coverage does not, so both are copied from the input; this has to
        // happen before `input` is moved below.
        extent = input->extent;
        bounds = input->bounds;
        inputs.push_back(std::move(input));
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                float* o = out.pixels.ptr<float>(row);
                const auto n = static_cast<std::size_t>(out.pixels.cols);
                // The output row doubles as the work buffer: straight colour is written into it,
                // changed in place by `fn_`, then premultiplied again.
                unpremultiplyRow(in[0].pixels.ptr<float>(row), o, n);
                fn_(out.rect.x, out.rect.maxY() - 1 - row, o, n);
                premultiplyRow(o, n);
            }
        });
    }

    bool isColorStage() const override { return true; }
    // Unlike `compute`, this converts nothing: `rgba` must already be unpremultiplied, and the
    // caller premultiplies afterwards.
    void applyColorStage(float* rgba, std::size_t n, std::int64_t x,
                         std::int64_t y) const override {
        fn_(x, y, rgba, n);
    }

private:
    PlacedColorFunction fn_;
};

// The input over `active` grown by `reach` as a view with its margin in the parent matrix.
cv::Mat paddedView(const Tile& in, const PixelRect& active, std::int64_t reach, cv::Mat& storage) {
    const PixelRect padded = active.grown(reach);
    const cv::Rect inner(static_cast<int>(reach), static_cast<int>(reach),
                         static_cast<int>(active.width), static_cast<int>(active.height));
    // A tile that covers exactly the padded region is used without a copy; its own outer pixels
    // serve as the margin.
    if (in.rect == padded) return in.pixels(inner);
    storage.create(static_cast<int>(padded.height), static_cast<int>(padded.width), CV_32FC4);
    // `create` does not clear memory, and pixels the tile lacks must read as transparent.
    storage.setTo(cv::Scalar::all(0));
    const PixelRect part = in.rect.intersected(padded);
    if (!part.isEmpty()) {
        // Row offsets are measured down from the top edges: a tile with maxY 100 and a part with
        // maxY 90 start copying at row 10.
        in.pixels(cv::Rect(static_cast<int>(part.x - in.rect.x),
                           static_cast<int>(in.rect.maxY() - part.maxY()),
                           static_cast<int>(part.width), static_cast<int>(part.height)))
            .copyTo(storage(cv::Rect(static_cast<int>(part.x - padded.x),
                                     static_cast<int>(padded.maxY() - part.maxY()),
                                     static_cast<int>(part.width), static_cast<int>(part.height))));
    }
    // The view points into `storage`, which must stay unchanged while the view is in use.
    return storage(inner);
}

class NeighbourhoodNode final : public ImageNode {
public:
    NeighbourhoodNode(NodePtr input, std::int64_t reach, const ImageRect& e,
                      NeighbourhoodFunction fn)
        : reach_(reach), fn_(std::move(fn)) {
        setExtent(e);
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override { return a.grown(reach_); }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        // One buffer per thread, kept between calls, so tiles computed on different threads do not
        // overwrite each other's margins.
        thread_local cv::Mat storage;
        const cv::Mat src = paddedView(in[0], out.rect, reach_, storage);
        cv::Mat dst = out.pixels;
        fn_(src, dst, out.rect);
        // OpenCV functions may give `dst` a new buffer when its size or type does not suit them;
        // the result then has to be brought back into the tile.
        if (dst.data != out.pixels.data) dst.copyTo(out.pixels);
    }

private:
    std::int64_t reach_;
    NeighbourhoodFunction fn_;
};

class RemapNode final : public ImageNode {
public:
    RemapNode(NodePtr input, const ImageRect& e, const PixelRect& reach, SourceMap map)
        : reach_(reach), map_(std::move(map)) {
        setExtent(e);
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        // The two extra pixels give bilinear sampling its neighbours at the edges. Clipping to the
        // input's bounds can leave nothing, which `compute` answers with a transparent tile.
        PixelRect r = a.united(reach_).grown(2);
        return inputs[0]->bounds ? r.intersected(*inputs[0]->bounds) : r;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        if (in[0].rect.isEmpty()) {
            out.pixels.setTo(cv::Scalar::all(0));
            return;
        }
        // The maps are this thread's; the row bands below fill them from other threads.
        thread_local cv::Mat mapX, mapY;
        // A lambda does not capture thread-local variables: naming `mapX` inside the band would
        // reach the running thread's own matrix. These references tie all bands to the matrices
        // sized here, where each band writes only its own rows.
        cv::Mat& mx = mapX;
        cv::Mat& my = mapY;
        mx.create(out.pixels.rows, out.pixels.cols, CV_32FC1);
        my.create(out.pixels.rows, out.pixels.cols, CV_32FC1);
        // The centre of the input tile's top left pixel, which remap calls (0, 0). With x 10 and
        // maxY 20 it is (10.5, 19.5), so source position (12.5, 17.5) becomes column 2, row 2.
        const double ix = double(in[0].rect.x) + 0.5, iy = double(in[0].rect.maxY()) - 0.5;
        forEachRowBand(out, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                float* sx = mx.ptr<float>(row);
                float* sy = my.ptr<float>(row);
                const double y = double(out.rect.maxY() - 1 - row) + 0.5;
                map_(double(out.rect.x) + 0.5, y, static_cast<std::size_t>(out.pixels.cols), sx,
                     sy);
                for (int i = 0; i < out.pixels.cols; ++i) {
                    sx[i] = float(double(sx[i]) - ix);
                    sy[i] = float(iy - double(sy[i]));
                }
            }
        });
        cv::Mat dst = out.pixels;
        // Positions outside the input tile blend towards transparent black.
        cv::remap(in[0].pixels, dst, mx, my, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar::all(0));
    }

private:
    PixelRect reach_;
    SourceMap map_;
};

}  // namespace

Image combineImages(const std::vector<Image>& inputs, const ImageRect& extent,
                    CombineFunction function) {
    if (!function || inputs.empty() || inputs.size() > kMaxInputs) return {};
    const ImageRect e = extent.isInfinite() ? extent : extent.normalized();
    if (e.isEmpty()) return {};
    std::vector<NodePtr> nodes;
    // Stands in for empty inputs, so that the function's input indices still match the caller's
    // list.
    const Image clear = Image::constant({});
    for (const Image& image : inputs)
        nodes.push_back(image.isEmpty() ? clear.node() : image.node());
    return wrap(std::make_shared<CombineNode>(std::move(nodes), e, std::move(function)));
}

Image mapColorsAt(const Image& image, PlacedColorFunction function) {
    if (image.isEmpty() || !function) return image;
    return wrap(std::make_shared<PlacedColorNode>(image.node(), std::move(function)));
}

Image maximumComposited(const Image& image, const Image& backdrop) {
    if (image.isEmpty()) return backdrop;
    if (backdrop.isEmpty()) return image;
    return combineImages(
        {image, backdrop}, image.extent().united(backdrop.extent()),
        [](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            // Four floats a pixel, alpha included: alphas 0.2 and 0.5 give 0.5.
            for (std::size_t i = 0; i < 4 * n; ++i) {
                o[i] = std::max(in[0][i], in[1][i]);
            }
        });
}

Image neighbourhoodFiltered(const Image& image, std::int64_t reach, const ImageRect& extent,
                            NeighbourhoodFunction function) {
    // A reach of 0 up to and including 4096 is accepted; it sets the size of the margin buffer.
    if (image.isEmpty() || !function || reach < 0 || reach > 4096) return {};
    return wrap(
        std::make_shared<NeighbourhoodNode>(image.node(), reach, extent, std::move(function)));
}

Image remapped(const Image& image, const ImageRect& extent, const ImageRect& sourceReach,
               SourceMap map) {
    if (image.isEmpty() || !map) return {};
    // When no pixel rectangle can be made, the empty one is used, and joining it adds nothing to
    // the output region in `inputRect`.
    const std::optional<PixelRect> reach = coveringPixels(sourceReach);
    return wrap(std::make_shared<RemapNode>(image.node(), extent, reach.value_or(PixelRect{}),
                                            std::move(map)));
}

}  // namespace pelmora
