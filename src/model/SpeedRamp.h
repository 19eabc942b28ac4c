#pragma once
// A playback speed that varies over a clip, and its maths.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"

namespace pelmora {

struct SpeedRamp {
    struct Point {
        double at = 0;     // place in the clip: 0 at its start, 1 at its end
        double speed = 1;  // playback rate there
        bool operator==(const Point&) const = default;
    };

    std::vector<Point> points;        // in any order; the maths sorts a copy
    std::optional<std::string> name;  // the preset the ramp was made from

    // The playback rate at place x, eased between neighbouring points; never below 0.05
    // between points (the held end values are not floored).
    double evaluateSpeed(double x) const;
    // The integral of the speed from 0 to x (x clamped to 0...1): midpoint rule, 96 slices.
    double integrateSpeed(double x) const;
    // The points of the part between places a and b, re-scaled to 0...1.
    std::vector<Point> sliceRange(double a, double b) const;
    // "velocity", "ramp_up", "slow_down", "bullet" or "punch" around a place; none otherwise.
    static std::optional<SpeedRamp> makePreset(std::string_view name, double place);

    bool operator==(const SpeedRamp&) const = default;
};

PELMORA_RECORD(SpeedRamp::Point)
PELMORA_RECORD(SpeedRamp)

}  // namespace pelmora
