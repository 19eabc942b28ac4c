#include "render/DotStamps.h"

#include <utility>

namespace pelmora {

void DotStamps::startRow(AddCopy addCopy, double reach, double y) {
    addCopy_ = nullptr;
    if (!std::isfinite(reach) || !std::isfinite(y) || !(reach >= 0) || reach > 4096) return;
    addCopy_ = std::move(addCopy);
    const double whole = std::floor(y);
    fractionY_ = y - whole;
    margin_ = int(std::ceil(reach)) + 1;
    side_ = 2 * margin_ + 2;
    top_ = int(whole) - margin_;
    made_.fill(false);
}

const DotStamps::Patch& DotStamps::patch(int step) {
    Patch& patch = patches_[std::size_t(step)];
    if (made_[std::size_t(step)]) return patch;
    std::vector<float>& cells = patch.coverage;
    cells.assign(std::size_t(side_) * std::size_t(side_), 0.0f);
    struct Capture {
        std::vector<float>& cells;
        int side;
        void span(int y, int x0, int x1, const float* coverage) {
            std::copy(coverage, coverage + (x1 - x0), cells.begin() + std::ptrdiff_t(y) * side + x0);
        }
        void run(int y, int x0, int x1, float c) {
            std::fill(cells.begin() + std::ptrdiff_t(y) * side + x0,
                      cells.begin() + std::ptrdiff_t(y) * side + x1, c);
        }
    } capture{cells, side_};
    CoverageRaster raster(QRect(0, 0, side_, side_));
    addCopy_(raster, QPointF(margin_ + double(step) / kSteps, margin_ + fractionY_));
    raster.sweep(capture);
    // Painters pass over coverage up to 0.001: only the columns beyond it are handed to them.
    patch.ink.assign(std::size_t(side_), {0, 0});
    for (int y = 0; y < side_; ++y) {
        const float* row = cells.data() + std::size_t(y) * std::size_t(side_);
        int lo = 0, hi = side_;
        while (lo < hi && row[lo] <= 0.001f) ++lo;
        while (hi > lo && row[hi - 1] <= 0.001f) --hi;
        patch.ink[std::size_t(y)] = {lo, hi};
    }
    made_[std::size_t(step)] = true;
    return patch;
}

}  // namespace pelmora
