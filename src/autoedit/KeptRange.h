#pragma once
// A stretch of a clip's source media that a cut keeps, and the construction shared by the
// rush and talk cuts that turns a plan's kept words into such stretches.

#include <vector>

namespace pelmora {

struct RushPlan;

// Seconds of the source file, start before end.
struct KeptRange {
    double start = 0;
    double end = 0;
    bool operator==(const KeptRange&) const = default;
};

// The breathing room around kept words and the limits of the construction, in seconds.
struct KeptRangePads {
    double firstLead = 0;     // before the plan's first run
    double lead = 0;          // before every other run
    double brokenTail = 0;    // after a run that a dropped word interrupts
    double sentenceTail = 0;  // after a sentence's last run
    double mergeGap = 0;      // runs closer than this become one range
    double shortest = 0;      // only ranges longer than this stay
};

// Runs of kept words (split at every dropped word) padded, sorted by start, merged when closer
// than the merge gap, moved into source time from `sourceStart`, cut at `sourceEnd`, and kept
// when longer than the shortest length. Words whose times are not finite give nothing.
std::vector<KeptRange> buildKeptRanges(const RushPlan& plan, const KeptRangePads& pads,
                                       double sourceStart, double sourceEnd);

}  // namespace pelmora
