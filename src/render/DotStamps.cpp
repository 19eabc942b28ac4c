/*
 * Rasterizes a row's shape into small patches, one per horizontal eighth of a pixel, and lists
 * where each has ink. startRow fixes the geometry and invalidates the patches of the previous row;
 * stampRow then requests them through patch(), which fills each on first use. A row must therefore
 * be started before it is stamped.
 */
#include "render/DotStamps.h"

#include <utility>

namespace pelmora {

void DotStamps::startRow(AddCopy addCopy, double reach, double y) {
    addCopy_ = nullptr;
    // Refused values leave addCopy_ empty, which makes stampRow paint nothing.
    if (!std::isfinite(reach) || !std::isfinite(y) || !(reach >= 0) || reach > 4096) return;
    addCopy_ = std::move(addCopy);
    const double whole = std::floor(y);
    fractionY_ = y - whole;
    margin_ = int(std::ceil(reach)) + 1;
    // Leaves room for the centre's fraction on both axes: reach 2.3 gives margin 4 and side 10,
    // and ink stays between 1.7 and 7.3.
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
            std::copy(coverage, coverage + (x1 - x0),
                      cells.begin() + std::ptrdiff_t(y) * side + x0);
        }
        void run(int y, int x0, int x1, float c) {
            std::fill(cells.begin() + std::ptrdiff_t(y) * side + x0,
                      cells.begin() + std::ptrdiff_t(y) * side + x1, c);
        }
    } capture{cells, side_};
    CoverageRaster raster(QRect(0, 0, side_, side_));
    addCopy_(raster, QPointF(margin_ + double(step) / kSteps, margin_ + fractionY_));
    raster.sweep(capture);
    // Painters pass over coverage up to 0.001: only stretches beyond it are handed to them
    // (gaps of up to kGap such pixels kept: painters skip clear groups of four faster than
    // they take up short stretches).
    constexpr int kGap = 32;
    patch.ink.clear();
    patch.rowStart.clear();
    for (int y = 0; y < side_; ++y) {
        patch.rowStart.push_back(int(patch.ink.size()));
        const float* row = cells.data() + std::size_t(y) * std::size_t(side_);
        for (int x = 0; x < side_;) {
            if (row[x] <= 0.001f) {
                ++x;
                continue;
            }
            int end = x + 1, last = x;
            // Ink at 10 and 42 becomes one stretch; at 10 and 43 it becomes two.
            while (end < side_ && end - last <= kGap) {
                if (row[end] > 0.001f) last = end;
                ++end;
            }
            patch.ink.push_back({y, x, last + 1});
            x = last + 1;
        }
    }
    // Closing entry, so that rowStart[y + 1] also exists for the last row.
    patch.rowStart.push_back(int(patch.ink.size()));
    made_[std::size_t(step)] = true;
    return patch;
}

}  // namespace pelmora
