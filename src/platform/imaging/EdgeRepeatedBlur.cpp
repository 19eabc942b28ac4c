#include "platform/imaging/EdgeRepeatedBlur.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/CoarseGaussian.h"
#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

// The direct filter's rows for a consumer that takes them one at a time: computed a few dozen
// at a time into this thread's memory (still in the cache when read), each piece with the
// rows it reads beyond itself, as the striped filter computes its stripes.
class DirectRows final : public RowMaker {
public:
    DirectRows(const cv::Mat& view, int size, double sigma)
        : view_(view), size_(size), sigma_(sigma), id_(++lastId) {}

    const float* makeRow(int row, int end, float*) const override {
        // A piece per maker a thread reads at once (a point operation may read two); a maker
        // new to the thread takes the older one.
        struct Piece {
            std::uint64_t id = 0;
            int first = 0, rows = 0;
            cv::Mat storage;  // kPieceRows rows, kept
        };
        thread_local std::array<Piece, 2> pieces;
        thread_local std::size_t next = 0;
        Piece* piece = nullptr;
        for (Piece& p : pieces) {
            if (p.id == id_) piece = &p;
        }
        if (!piece || row < piece->first || row >= piece->first + piece->rows) {
            if (!piece) piece = &pieces[next++ % pieces.size()];
            const int rows = std::min({kPieceRows, view_.rows - row, std::max(end - row, 1)});
            piece->storage.create(kPieceRows, view_.cols, CV_32FC4);
            cv::Mat part = piece->storage.rowRange(0, rows);
            cv::GaussianBlur(view_.rowRange(row, row + rows), part, cv::Size(size_, size_), sigma_,
                             sigma_, cv::BORDER_REPLICATE);
            piece->id = id_;
            piece->first = row;
            piece->rows = rows;
        }
        return piece->storage.ptr<float>(row - piece->first);
    }

private:
    static constexpr int kPieceRows = 64;
    static inline std::atomic<std::uint64_t> lastId{0};
    cv::Mat view_;
    int size_;
    double sigma_;
    std::uint64_t id_;
};

class EdgeRepeatedBlurNode final : public ImageNode {
public:
    EdgeRepeatedBlurNode(std::shared_ptr<const ImageNode> input, double sigma)
        : sigma_(sigma),
          coarse_(sigma),
          reach_(coarse_.usable() ? coarse_.reach() : std::int64_t(std::ceil(3 * sigma))) {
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
        // Small sigmas: OpenCV's own filter, in stripes of rows over its threads.
        stripedGaussianBlur(viewOver(src, out.rect), out.pixels, size(), sigma_,
                            cv::BORDER_REPLICATE);
    }

    bool makesRows() const override { return true; }
    std::shared_ptr<const RowMaker> rowMaker(const PixelRect& active,
                                             const std::vector<Tile>& in) const override {
        if (coarse_.usable()) return coarse_.prepare(in[0], active, true);
        return std::make_shared<DirectRows>(viewOver(in[0], active), size(), sigma_);
    }

private:
    // The input over `rect` as a header over exactly the tile, so that OpenCV finds no pixels
    // beyond it and repeats its edge rows and columns there, where the picture ends; elsewhere
    // the tile holds the whole neighbourhood.
    static cv::Mat viewOver(const Tile& src, const PixelRect& rect) {
        const cv::Mat whole(src.pixels.rows, src.pixels.cols, CV_32FC4, src.pixels.data,
                            src.pixels.step);
        return whole(cv::Rect(int(rect.x - src.rect.x), int(src.rect.maxY() - rect.maxY()),
                              int(rect.width), int(rect.height)));
    }
    int size() const { return static_cast<int>(2 * reach_ + 1); }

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
