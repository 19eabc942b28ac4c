#pragma once
// One finding of the montage review before export: what kind of fault, whether it is to fix
// or only to look at, where it is in the montage, the clips concerned and its words.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/Uuid.h"

namespace pelmora {

struct VideoCheck {
    enum class Weight { fix, look };

    std::string kind;
    Weight weight = Weight::look;
    double time = 0;  // seconds into the montage
    std::vector<Uuid> clips;
    std::string title;
    std::string detail;

    // The identity rows are keyed by: kind, clips and time.
    std::string identity() const {
        std::string id = kind;
        for (const Uuid& clip : clips) id += "|" + clip.toString();
        return id + "|" + fmt::format("{}", time);
    }
    bool operator==(const VideoCheck&) const = default;
};

namespace VideoChecks {

// Whole seconds, floored and at least 0, as "m:ss".
inline std::string formatClock(double seconds) {
    const double whole = std::isfinite(seconds) ? std::max(0.0, std::floor(seconds)) : 0.0;
    const long long total = static_cast<long long>(std::min(whole, 1e15));
    return fmt::format("{}:{:02d}", total / 60, total % 60);
}

}  // namespace VideoChecks

}  // namespace pelmora
