#include "platform/imaging/ZoomBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/kernels/ZoomKernels.h"

namespace pelmora {
namespace {

constexpr int kMaxPasses = 4;

inline int floorToInt(float v) {
    const int i = int(v);
    return i - (float(i) > v);
}

// out = (self + the bilinear value of `buffer` at (col, row)) / 2, pixel centres at whole
// numbers, transparent outside.
inline void halveWithSample(const cv::Mat& buffer, float col, float row, const float* self,
                            float* out) {
    const int c0 = floorToInt(col), r0 = floorToInt(row);
    const float tx = col - float(c0), ty = row - float(r0);
    if (c0 >= 0 && r0 >= 0 && c0 + 1 < buffer.cols && r0 + 1 < buffer.rows) {
        const float* a = buffer.ptr<float>(r0) + 4 * c0;
        const float* b = buffer.ptr<float>(r0 + 1) + 4 * c0;
        for (int k = 0; k < 4; ++k) {
            const float top = a[k] + (a[k + 4] - a[k]) * tx;
            const float bottom = b[k] + (b[k + 4] - b[k]) * tx;
            out[k] = (self[k] + (top + (bottom - top) * ty)) * 0.5f;
        }
        return;
    }
    float acc[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j) {
        const int r = r0 + j;
        if (r < 0 || r >= buffer.rows) continue;
        for (int i = 0; i < 2; ++i) {
            const int c = c0 + i;
            if (c < 0 || c >= buffer.cols) continue;
            const float wt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const float* p = buffer.ptr<float>(r) + 4 * c;
            for (int k = 0; k < 4; ++k) acc[k] += wt * p[k];
        }
    }
    for (int k = 0; k < 4; ++k) out[k] = 0.5f * (self[k] + acc[k]);
}

// One pass over buffer row r, columns [begin, end): each pixel averaged with the previous
// pass's value at its streak times `fraction`. `o` is the output for column `begin`.
void passRow(const cv::Mat& f, int r, int begin, int end, float dy, float firstDx, float amount,
             float fraction, float* o) {
    const float* self = f.ptr<float>(r);
    const kernels::ZoomBuffer buffer{f.ptr<float>(0), f.step1(), f.cols, f.rows};
    // Whole vectors while every sample lies inside the buffer; then up to 16 pixels one at a
    // time (a row's tail, or where a streak reaches past the buffer's edge).
    for (int c = begin; c < end;) {
        c = kernels::zoomPassRow(buffer, r, c, end, dy, firstDx, amount, fraction,
                                 o + 4 * (c - begin));
        for (const int stop = std::min(end, c + 16); c < stop; ++c) {
            const float dx = firstDx - float(c);
            const float d = std::sqrt(dx * dx + dy * dy);
            const float k = d > 0 ? std::min(amount, d) / d * fraction : 0.0f;
            halveWithSample(f, float(c) + dx * k, float(r) - dy * k, self + 4 * c,
                            o + 4 * (c - begin));
        }
    }
}

class ZoomBlurNode final : public ImageNode {
public:
    ZoomBlurNode(std::shared_ptr<const ImageNode> input, ImagePoint centre, double amount)
        : centre_(centre), amount_(amount), passes_(zoomBlurPasses(amount)) {
        reach_ = std::int64_t(std::ceil(amount)) + 2;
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
        // Every pass runs over the whole neighbourhood, clear where the picture is not, so the
        // later passes read the earlier ones' values beyond the picture's edge too.
        const PixelRect area = out.rect.grown(reach_);
        // Reused across renders; the parallel loops below must reach this thread's buffers
        // through references, not by their thread-local names. While this thread waits for a
        // pass, the pool may hand it another band's zoom blur: that nested one takes buffers of
        // its own instead of resizing the ones the waiting pass works in.
        thread_local cv::Mat bufferA, bufferB;
        thread_local bool busy = false;
        cv::Mat nestedA, nestedB;
        const bool nested = busy;
        cv::Mat& a = nested ? nestedA : bufferA;
        cv::Mat& b = nested ? nestedB : bufferB;
        busy = true;
        struct Release {
            bool nested;
            ~Release() {
                if (!nested) busy = false;
            }
        } release{nested};
        const cv::Size size(int(area.width), int(area.height));
        for (cv::Mat* m : {&a, &b}) {
            if (m->size() == size) continue;
            // Samples at the very edge of a pass's region may touch the next column with a
            // weight of a rounding error: never let that be uninitialised memory.
            m->create(size, CV_32FC4);
            m->setTo(cv::Scalar::all(0));
        }
        // An input that covers the whole neighbourhood (a clamped picture) is read in place.
        const cv::Mat whole = src.rect == area ? src.pixels : cv::Mat();
        if (whole.empty()) {
            a.setTo(cv::Scalar::all(0));
            src.pixels.copyTo(
                a(cv::Rect(int(src.rect.x - area.x), int(area.maxY() - src.rect.maxY()),
                           int(src.rect.width), int(src.rect.height))));
        }
        // Buffer column c, row r has its centre at (ox + c + 0.5, oy - r - 0.5) in image space.
        const double ox = double(area.x), oy = double(area.maxY());
        const float firstDx = float(centre_.x - (ox + 0.5));
        const float amount = float(amount_);
        const cv::Mat* from = whole.empty() ? &a : &whole;
        cv::Mat* to = whole.empty() ? &b : &a;
        struct Span {
            int first, rowFirst, rowEnd, colFirst, colEnd;
        };
        std::array<Span, kMaxPasses + 1> spans{};
        for (int pass = 1; pass <= passes_; ++pass) {
            const float fraction = std::ldexp(1.0f, -pass);
            // Later passes reach less far, so each pass computes only what the next ones read:
            // towards the centre, and in a band that does not hold the centre, away from its
            // edge by the later streaks' lengths and their bilinear taps.
            int later = 0;
            for (int next = pass + 1; next <= passes_; ++next) {
                later += int(std::ceil(amount_ * std::ldexp(1.0, -next))) + 1;
            }
            const int margin =
                std::min(int(reach_), std::max(int(std::ceil(amount_ * fraction)) + 2, later));
            const int inset = int(reach_) - margin;
            // The last pass computes only the output, straight into it.
            const bool last = pass == passes_;
            const int first = last ? int(reach_) : inset;
            int rowFirst = first;
            int rowEnd = last ? int(reach_ + out.rect.height) : a.rows - inset;
            int colFirst = first;
            int colEnd = last ? int(reach_ + out.rect.width) : a.cols - inset;
            if (!last) {
                trimToChains(pass, int(out.rect.width), int(out.rect.height), ox, oy, rowFirst,
                             rowEnd, colFirst, colEnd);
            }
            spans[std::size_t(pass)] = {first, rowFirst, rowEnd, colFirst, colEnd};
        }
        for (int pass = 1; pass <= passes_; ++pass) {
            const float fraction = std::ldexp(1.0f, -pass);
            const Span& span = spans[std::size_t(pass)];
            const int first = span.first, colFirst = span.colFirst, colEnd = span.colEnd;
            const bool last = pass == passes_;
            const cv::Mat& f = *from;
            cv::Mat& t = *to;
            cv::parallel_for_(cv::Range(span.rowFirst, span.rowEnd), [&](const cv::Range& range) {
                for (int r = range.start; r < range.end; ++r) {
                    const float dy = float(centre_.y - (oy - r - 0.5));
                    float* o =
                        last ? out.pixels.ptr<float>(r - first) : t.ptr<float>(r) + 4 * colFirst;
                    passRow(f, r, colFirst, colEnd, dy, firstDx, amount, fraction, o);
                }
            });
            from = to;
            to = to == &a ? &b : &a;
        }
    }

private:
    // Every streak points at the centre, so where the centre lies within the output's columns
    // (rows), each pass feeds the next only the output's columns (rows) and a tap or so beside
    // them per later pass: the rest of an earlier pass's margin is never read. Rows are cut
    // freely; columns only by whole groups of eight from the pass's first column, and not into
    // its last partial group, so every computed pixel is computed as before.
    void trimToChains(int pass, int width, int height, double ox, double oy, int& rowFirst,
                      int& rowEnd, int& colFirst, int& colEnd) const {
        const int slack = passes_ - pass + 2;
        const int lo = int(reach_) - slack;
        const double col = centre_.x - ox - 0.5, row = oy - centre_.y - 0.5;
        if (row >= double(reach_) && row <= double(reach_ + height - 1)) {
            rowFirst = std::max(rowFirst, lo);
            rowEnd = std::min(rowEnd, int(reach_) + height + slack);
        }
        if (col >= double(reach_) && col <= double(reach_ + width - 1)) {
            const int groupsEnd = colFirst + (colEnd - colFirst) / 8 * 8;
            const int first = colFirst + std::max(0, lo - colFirst) / 8 * 8;
            const int need = int(reach_) + width + slack;
            if (need <= groupsEnd) colEnd = first + (need - first + 7) / 8 * 8;
            colFirst = first;
        }
    }

    ImagePoint centre_;
    double amount_;
    int passes_;
    std::int64_t reach_ = 1;
};

}  // namespace

int zoomBlurPasses(double amount) {
    if (!(amount > 1)) return 1;
    return std::clamp(int(std::ceil(std::log2(amount + 1))), 1, kMaxPasses);
}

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
