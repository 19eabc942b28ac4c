#pragma once
// Where a time dragged on the timeline lands.

#include <optional>

namespace pelmora {

struct SnappedTime {
    double time = 0;
    // Present exactly when the time was pulled to a snap target, and then equal to `time`;
    // the timeline draws it as a vertical line.
    std::optional<double> guide;

    bool operator==(const SnappedTime&) const = default;
};

}  // namespace pelmora
