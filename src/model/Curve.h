#pragma once
// The easing of every timed change: maps a progress 0...1 to an eased value. Motion is
// rendered frame by frame from these numbers, so the evaluation is fixed to the digit.

#include <span>
#include <string_view>
#include <variant>

#include "model/JsonRecord.h"

namespace pelmora {

struct CurvePreset;

struct Curve {
    struct Linear {
        static constexpr std::string_view caseName = "linear";
        bool operator==(const Linear&) const = default;
    };
    // A cubic Bézier from (0, 0) to (1, 1) through the control points (x1, y1), (x2, y2).
    struct Bezier {
        static constexpr std::string_view caseName = "bezier";
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
        bool operator==(const Bezier&) const = default;
    };
    // A damped spring settling on 1; smaller damping swings more.
    struct Spring {
        static constexpr std::string_view caseName = "spring";
        double damping = 0;
        bool operator==(const Spring&) const = default;
    };
    // Falls onto 1 and bounces three times.
    struct Bounce {
        static constexpr std::string_view caseName = "bounce";
        bool operator==(const Bounce&) const = default;
    };
    // 0 until the very end, then 1.
    struct Hold {
        static constexpr std::string_view caseName = "hold";
        bool operator==(const Hold&) const = default;
    };

    std::variant<Linear, Bezier, Spring, Bounce, Hold> value;

    static Curve linear() { return Curve{Linear{}}; }
    static Curve bezier(double x1, double y1, double x2, double y2) {
        return Curve{Bezier{x1, y1, x2, y2}};
    }
    static Curve spring(double damping) { return Curve{Spring{damping}}; }
    static Curve bounce() { return Curve{Bounce{}}; }
    static Curve hold() { return Curve{Hold{}}; }

    // The eased value at progress t, clamped to 0...1 first (not a number counts as 0). The
    // result is not clamped: a bezier may overshoot.
    double evaluate(double t) const;
    // The eased value of `time` within the span start...end (an empty span counts as 0.0001 s).
    double evaluateSpan(double time, double start, double end) const;
    // Slope at t by a central difference of ±0.002 kept inside 0...1.
    double estimateSlope(double t) const;

    // The name of the first preset equal to this curve, else "Custom".
    std::string_view presetName() const;
    // Same as presetName: the title the timing editor shows.
    std::string_view getTitle() const { return presetName(); }

    // The named curves, in the order they are offered.
    static std::span<const CurvePreset> presets();

    bool operator==(const Curve&) const = default;
};

struct CurvePreset {
    std::string_view name;
    Curve curve;
};

PELMORA_EMPTY_RECORD(Curve::Linear)
PELMORA_RECORD(Curve::Bezier)
PELMORA_RECORD(Curve::Spring)
PELMORA_EMPTY_RECORD(Curve::Bounce)
PELMORA_EMPTY_RECORD(Curve::Hold)
PELMORA_KEYED_ENUM(Curve)

}  // namespace pelmora
