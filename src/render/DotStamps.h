#pragma once
// One small shape drawn at many places along a row (the halftone kind's dots): its coverage is
// rasterized once for each eighth of a pixel of horizontal offset that the row needs and
// stamped at every place, so a frame of dots costs the pixels they cover rather than a pass of
// the rasterizer per dot and a sweep of the whole frame. A copy lands within 1/16 pixel of
// its place. Copies must stand more than a pixel apart (no pixel takes coverage of two).

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <QPointF>
#include <QRect>

#include "render/CoverageRaster.h"

namespace pelmora {

class DotStamps {
public:
    // `addCopy(raster, centre)` adds one copy centred at `centre` (pixels of the raster).
    using AddCopy = std::function<void(CoverageRaster&, const QPointF&)>;

    // Starts a row of copies centred at height y, no part of one further than `reach` from
    // its centre.
    void startRow(AddCopy addCopy, double reach, double y);
    // Paints the row's copies centred at first + j × spacing, j < count, within `clip`, through
    // paint.span(y, x0, x1, coverage) (a painter of CoverageRaster).
    template <class Paint>
    void stampRow(double first, double spacing, int count, const QRect& clip, Paint& paint);

private:
    static constexpr int kSteps = 8;
    // The coverage of a copy offset by step / kSteps pixels, made when first asked for.
    struct Patch {
        struct Run {
            int y, x0, x1;
        };
        std::vector<float> coverage;  // side × side
        std::vector<Run> ink;         // the stretches of rows with coverage, row by row
        std::vector<int> rowStart;    // row y's stretches: ink[rowStart[y]] to ink[rowStart[y + 1]]
    };
    const Patch& patch(int step);

    AddCopy addCopy_;
    int top_ = 0;     // the first row of the patches
    int margin_ = 0;  // from a patch's corner to the pixel holding the centre
    int side_ = 0;    // a patch's width and height
    double fractionY_ = 0;
    std::array<Patch, kSteps> patches_;
    std::array<bool, kSteps> made_{};
    struct Place {
        int left;  // the patch's left column
        const Patch* patch;
    };
    std::vector<Place> places_;  // a row's copies
};

template <class Paint>
void DotStamps::stampRow(double first, double spacing, int count, const QRect& clip, Paint& paint) {
    if (!addCopy_ || !std::isfinite(first) || !std::isfinite(spacing)) return;
    const int y0 = std::max(top_, clip.top()), y1 = std::min(top_ + side_, clip.bottom() + 1);
    if (y0 >= y1) return;
    // The copies' places first, then the target row by row across all of them: no pixel
    // takes two copies, so the order is free, and a row's pixels are visited left to right.
    places_.clear();
    for (int j = 0; j < count; ++j) {
        const double x = first + j * spacing;
        double whole = std::floor(x);
        int step = int(std::lround((x - whole) * kSteps));
        if (step == kSteps) {
            step = 0;
            whole += 1;
        }
        const int left = int(whole) - margin_;
        if (left + side_ <= clip.left() || left > clip.right()) continue;
        places_.push_back({left, &patch(step)});
    }
    for (int py = y0; py < y1; ++py) {
        const int y = py - top_;
        for (const Place& place : places_) {
            const Patch& p = *place.patch;
            const float* cells = p.coverage.data() + std::size_t(y) * std::size_t(side_);
            for (int r = p.rowStart[std::size_t(y)]; r < p.rowStart[std::size_t(y) + 1]; ++r) {
                const Patch::Run& run = p.ink[std::size_t(r)];
                const int x0 = std::max(place.left + run.x0, clip.left());
                const int x1 = std::min(place.left + run.x1, clip.right() + 1);
                if (x0 < x1) paint.span(py, x0, x1, cells + std::size_t(x0 - place.left));
            }
        }
    }
}

}  // namespace pelmora
