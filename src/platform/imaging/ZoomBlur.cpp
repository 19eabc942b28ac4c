#include "platform/imaging/ZoomBlur.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

constexpr int kMaxPasses = 4;

// Adds w x the bilinear value of `buffer` at (col, row) (pixel centres at whole numbers),
// transparent outside.
inline void addSample(const cv::Mat& buffer, float col, float row, float w, float* acc) {
    const int c0 = cvFloor(col), r0 = cvFloor(row);
    const float tx = col - float(c0), ty = row - float(r0);
    if (c0 >= 0 && r0 >= 0 && c0 + 1 < buffer.cols && r0 + 1 < buffer.rows) {
        const float* a = buffer.ptr<float>(r0) + 4 * c0;
        const float* b = buffer.ptr<float>(r0 + 1) + 4 * c0;
        const float w00 = w * (1 - tx) * (1 - ty), w01 = w * tx * (1 - ty);
        const float w10 = w * (1 - tx) * ty, w11 = w * tx * ty;
        for (int k = 0; k < 4; ++k) {
            acc[k] += w00 * a[k] + w01 * a[k + 4] + w10 * b[k] + w11 * b[k + 4];
        }
        return;
    }
    for (int j = 0; j < 2; ++j) {
        const int r = r0 + j;
        if (r < 0 || r >= buffer.rows) continue;
        for (int i = 0; i < 2; ++i) {
            const int c = c0 + i;
            if (c < 0 || c >= buffer.cols) continue;
            const float wt = w * (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const float* p = buffer.ptr<float>(r) + 4 * c;
            for (int k = 0; k < 4; ++k) acc[k] += wt * p[k];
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
        // through references, not by their thread-local names.
        thread_local cv::Mat bufferA, bufferB, bufferSteps;
        cv::Mat& a = bufferA;
        cv::Mat& b = bufferB;
        cv::Mat& steps = bufferSteps;
        a.create(int(area.height), int(area.width), CV_32FC4);
        b.create(a.size(), CV_32FC4);
        steps.create(a.size(), CV_32FC2);
        a.setTo(cv::Scalar::all(0));
        src.pixels.copyTo(a(cv::Rect(int(src.rect.x - area.x), int(area.maxY() - src.rect.maxY()),
                                     int(src.rect.width), int(src.rect.height))));
        // Each pixel's whole streak u L, in buffer columns and rows (rows grow downwards).
        const double ox = double(area.x), oy = double(area.maxY());
        cv::parallel_for_(cv::Range(0, a.rows), [&](const cv::Range& range) {
            for (int r = range.start; r < range.end; ++r) {
                const double py = oy - r - 0.5;
                float* s = steps.ptr<float>(r);
                for (int c = 0; c < a.cols; ++c) {
                    const double dx = centre_.x - (ox + c + 0.5), dy = centre_.y - py;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    const double k = d > 0 ? std::min(amount_, d) / d : 0;
                    s[2 * c] = float(dx * k);
                    s[2 * c + 1] = float(-dy * k);
                }
            }
        });
        cv::Mat* from = &a;
        cv::Mat* to = &b;
        for (int pass = 1; pass <= passes_; ++pass) {
            const float fraction = std::ldexp(1.0f, -pass);
            // Later passes reach less far, so each pass computes only what the next ones read.
            const int margin = std::min(int(reach_), int(std::ceil(amount_ * fraction)) + 2);
            const int inset = int(reach_) - margin;
            const cv::Mat& f = *from;
            cv::Mat& t = *to;
            cv::parallel_for_(cv::Range(inset, a.rows - inset), [&](const cv::Range& range) {
                for (int r = range.start; r < range.end; ++r) {
                    const float* self = f.ptr<float>(r) + 4 * inset;
                    const float* s = steps.ptr<float>(r) + 2 * inset;
                    float* o = t.ptr<float>(r) + 4 * inset;
                    for (int c = inset; c < a.cols - inset; ++c, self += 4, o += 4, s += 2) {
                        for (int k = 0; k < 4; ++k) o[k] = 0.5f * self[k];
                        addSample(f, float(c) + s[0] * fraction, float(r) + s[1] * fraction, 0.5f,
                                  o);
                    }
                }
            });
            std::swap(from, to);
        }
        (*from)(cv::Rect(int(reach_), int(reach_), int(out.rect.width), int(out.rect.height)))
            .copyTo(out.pixels);
    }

private:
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
