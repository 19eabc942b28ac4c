// Source times of the cut talk placed on the timeline, range by range.

#include <optional>
#include <vector>

#include "autoedit/TalkDesign.h"

namespace pelmora::TalkDesigner {

namespace {
constexpr double rangeSlack = 0.001;
}  // namespace

std::optional<double> mapSourceTime(double t, const std::vector<KeptRange>& ranges,
                                    double clipStart, double rate) {
    double position = clipStart;
    for (const KeptRange& range : ranges) {
        if (range.start - rangeSlack <= t && t <= range.end + rangeSlack)
            return position + (t - range.start) / rate;
        position += (range.end - range.start) / rate;
    }
    return std::nullopt;
}

}  // namespace pelmora::TalkDesigner
