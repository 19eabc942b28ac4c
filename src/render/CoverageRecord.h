#pragma once
// The coverage a CoverageRaster sweeps, kept to be painted later: fills can then be swept on
// several threads at once and painted in their own order, each pixel taking the same steps as
// if every fill had been painted as soon as it was swept. Its buffers are kept across uses, so
// a warm record allocates nothing.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

namespace pelmora {

class CoverageRecord {
public:
    void clear() {
        ops_.clear();
        values_.clear();
        passes_.clear();
        top_ = INT_MAX;
        bottom_ = INT_MIN;
    }
    // What is swept from now on is painted with `opacity`.
    void beginPass(double opacity) { passes_.push_back({opacity, ops_.size()}); }

    // The painter interface of CoverageRaster::sweep.
    void span(int y, int x0, int x1, const float* coverage) {
        note(y);
        ops_.push_back({y, x0, x1, int(values_.size()), 0});
        values_.insert(values_.end(), coverage, coverage + (x1 - x0));
    }
    void run(int y, int x0, int x1, float c) {
        note(y);
        ops_.push_back({y, x0, x1, -1, c});
    }

    // The rows swept: top...bottom - 1 (none when bottom <= top).
    int top() const { return top_; }
    int bottom() const { return bottom_; }

    // Hands what was swept in rows top...bottom - 1 to the painter that `paintFor(opacity)`
    // makes for each pass, in the order it was swept.
    template <class MakePaint>
    void replay(int top, int bottom, const MakePaint& paintFor) const {
        if (top >= bottom_ || bottom <= top_) return;
        for (std::size_t p = 0; p < passes_.size(); ++p) {
            const std::size_t end = p + 1 < passes_.size() ? passes_[p + 1].first : ops_.size();
            auto paint = paintFor(passes_[p].opacity);
            // A sweep goes down the rows: skip to the first row asked for.
            std::size_t i = passes_[p].first;
            while (i < end && ops_[i].y < top) ++i;
            for (; i < end && ops_[i].y < bottom; ++i) {
                const Op& op = ops_[i];
                if (op.at >= 0)
                    paint.span(op.y, op.x0, op.x1, values_.data() + op.at);
                else
                    paint.run(op.y, op.x0, op.x1, op.c);
            }
        }
    }

private:
    struct Op {
        int y, x0, x1;
        int at;   // first of the span's coverage values; -1 for a run
        float c;  // a run's coverage
    };
    struct Pass {
        double opacity;
        std::size_t first;  // its first op
    };
    void note(int y) {
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y + 1);
    }

    std::vector<Op> ops_;
    std::vector<float> values_;
    std::vector<Pass> passes_;
    int top_ = INT_MAX, bottom_ = INT_MIN;
};

}  // namespace pelmora
