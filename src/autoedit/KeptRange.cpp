/*
 * Turns a plan's kept words into stretches of the source file in three passes: padded runs are
 * collected per sentence, sorted and merged across sentences, then shifted by the source start and
 * trimmed. Word times therefore count from `sourceStart`, not from the file's beginning.
 */
#include "autoedit/KeptRange.h"

#include <algorithm>
#include <cmath>

#include "autoedit/RushPlan.h"

namespace pelmora {

std::vector<KeptRange> buildKeptRanges(const RushPlan& plan, const KeptRangePads& pads,
                                       double sourceStart, double sourceEnd) {
    std::vector<KeptRange> raw;
    for (const RushPlan::Decision& decision : plan.decisions) {
        if (!decision.keep) continue;
        const std::vector<TranscriptWord>& words = decision.sentence.words;
        std::optional<std::size_t> first;  // the open run's first word
        std::size_t last = 0;              // the open run's last word
        const auto close = [&](double tail) {
            // The first lead applies until a range has been stored, so a run skipped for its times
            // does not use it up.
            const double lead = raw.empty() ? pads.firstLead : pads.lead;
            const double start = words[*first].start - lead;
            const double end = words[last].end + tail;
            // A word without finite times places nothing.
            if (std::isfinite(start) && std::isfinite(end)) raw.push_back({std::max(0.0, start), end});
            first.reset();
        };
        for (std::size_t j = 0; j < words.size(); ++j) {
            if (decision.dropsWord(j)) continue;
            // With words 0, 1 and 3 kept, reaching 3 closes the run 0 to 1 and opens another.
            if (first && j != last + 1) close(pads.brokenTail);
            if (!first) first = j;
            last = j;
        }
        if (first) close(pads.sentenceTail);
    }
    // Merging looks only at the last range, so it relies on this order.
    std::stable_sort(raw.begin(), raw.end(),
                     [](const KeptRange& a, const KeptRange& b) { return a.start < b.start; });

    std::vector<KeptRange> merged;
    for (const KeptRange& range : raw) {
        if (!merged.empty() && range.start - merged.back().end < pads.mergeGap) {
            // Overlap makes the gap negative; the larger end keeps 1.0 to 2.0 whole when 1.5 to
            // 1.8 follows.
            merged.back().end = std::max(merged.back().end, range.end);
        } else {
            merged.push_back(range);
        }
    }

    std::vector<KeptRange> kept;
    for (const KeptRange& range : merged) {
        const KeptRange source{sourceStart + range.start, std::min(sourceStart + range.end, sourceEnd)};
        // Also drops what starts at or after the source end, and anything not a number.
        if (source.end - source.start > pads.shortest) kept.push_back(source);
    }
    return kept;
}

}  // namespace pelmora
