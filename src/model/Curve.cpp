/*
 * Turns a progress into an eased value for each kind of curve and matches curves with their preset
 * names. evaluate clamps the progress, then visits the variant and hands springs, beziers and
 * bounces to the helper functions. evaluateSpan and estimateSlope go through evaluate and so share
 * its clamping. One constant table serves both presets and presetName.
 */
#include "model/Curve.h"
#include "model/Json.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelmora {

namespace {

// Four parabolas of equal steepness with their lowest points at 0, 0.75, 0.9375 and 0.984375.
// Neighbours meet at 1, so breakpoints, centres and offsets must change together: at t = 8/11 the
// second gives 7.5625 * (2/11)² + 0.75 = 1.
double bounceOut(double t) {
    constexpr double k = 7.5625;
    if (t < 0.36363636363636365) return t * (t * k);
    if (t < 0.7272727272727273) {
        double u = t - 0.5454545454545454;
        return u * (u * k) + 0.75;
    }
    if (t < 0.9090909090909091) {
        double u = t - 0.8181818181818182;
        return u * (u * k) + 0.9375;
    }
    double u = t - 0.9545454545454546;
    return u * (u * k) + 0.984375;
}

double criticallyDamped(double omega, double t) {
    return 1 - (omega * t + 1) * std::exp(-omega * t);
}

double springValue(double zeta, double t) {
    // The formulas below only approach 1, so the end value is set exactly.
    if (t >= 1) return 1;
    double omega;
    if (!(zeta >= 0.05)) {  // also not a number
        zeta = 0.05;
        omega = 4.6 / 0.05;
    } else if (zeta >= 1) {
        return criticallyDamped(4.6, t);
    } else {
        // Keeps zeta * omega at 4.6 whatever the damping, so the exponential has always faded to
        // about 0.01 near t = 1.
        omega = 4.6 / zeta;
        // Close to 1, omegaD tends to 0 and is divided by below; the limit formula takes over
        // before that.
        if (zeta >= 0.999) return criticallyDamped(omega, t);
    }
    double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-t * zeta * omega) *
                   (std::cos(omegaD * t) + (zeta * omega / omegaD) * std::sin(omegaD * t));
}

double bezierValue(const Curve::Bezier& b, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Polynomial form of the curve. For x1 = 0.4 and x2 = 0.2: cx = 1.2, bx = -1.8, ax = 1.6,
    // which add up to x(1) = 1.
    const double cx = 3 * b.x1;
    const double bx = 3 * (b.x2 - b.x1) - cx;
    const double ax = 1 - cx - bx;
    const double cy = 3 * b.y1;
    const double by = 3 * (b.y2 - b.y1) - cy;
    const double ay = 1 - cy - by;
    auto x = [&](double s) { return s * (cx + s * (bx + ax * s)); };
    auto dx = [&](double s) { return cx + s * (2 * bx + 3 * ax * s); };
    auto y = [&](double s) { return s * (cy + s * (by + ay * s)); };

    // Newton first; bisection when the slope flattens out or Newton does not settle.
    double s = t;
    for (int round = 0; round < 8; ++round) {
        double err = x(s) - t;
        if (std::fabs(err) < 1e-7) return y(s);
        double d = dx(s);
        // A nearly flat slope would throw the next step far away.
        if (std::fabs(d) < 1e-6) break;
        s -= err / d;
    }
    double lo = 0, hi = 1;
    s = t;
    // Halving relies on x rising with s, which holds while x1 and x2 lie in 0...1.
    for (int round = 0; round < 40; ++round) {
        double xs = x(s);
        if (std::fabs(xs - t) < 1e-7) break;
        if (xs < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) * 0.5;
    }
    return y(s);
}

const std::array<CurvePreset, 13> presetTable{{
    {"Smooth", Curve::bezier(0.4, 0, 0.2, 1)},
    {"Expo out", Curve::bezier(0.16, 1, 0.3, 1)},
    {"Quint out", Curve::bezier(0.22, 1, 0.36, 1)},
    {"Ease in-out", Curve::bezier(0.83, 0, 0.17, 1)},
    {"Expo in", Curve::bezier(0.7, 0, 0.84, 0)},
    {"Back", Curve::bezier(0.34, 1.56, 0.64, 1)},
    {"Anticipate", Curve::bezier(0.36, 0, 0.66, -0.56)},
    {"Spring", Curve::spring(0.58)},
    {"Soft spring", Curve::spring(0.78)},
    {"Bouncy", Curve::spring(0.38)},
    {"Bounce", Curve::bounce()},
    {"Linear", Curve::linear()},
    {"Hold", Curve::hold()},
}};

}  // namespace

double Curve::evaluate(double t) const {
    // The test for NaN comes first because std::clamp would pass it on.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    struct Visitor {
        double t;
        double operator()(const Linear&) const { return t; }
        double operator()(const Hold&) const { return t < 1 ? 0 : 1; }
        double operator()(const Bounce&) const { return bounceOut(t); }
        double operator()(const Spring& s) const { return springValue(s.damping, t); }
        double operator()(const Bezier& b) const { return bezierValue(b, t); }
    };
    return std::visit(Visitor{t}, value);
}

double Curve::evaluateSpan(double time, double start, double end) const {
    return evaluate((time - start) / std::max(end - start, 0.0001));
}

double Curve::estimateSlope(double t) const {
    if (std::isnan(t)) t = 0;
    const double hi = std::min(t + 0.002, 1.0);
    // At the ends the window is one-sided: Hold at t = 1 gives (1 - 0) / 0.002 = 500.
    const double lo = std::max(t - 0.002, 0.0);
    // Outside 0...1 the window can shrink to nothing (t = 1.002); the curve is flat there.
    if (!(hi > lo)) return 0;
    return (evaluate(hi) - evaluate(lo)) / (hi - lo);
}

std::string_view Curve::presetName() const {
    // Equality is exact on the doubles, so the slightest change to a control point gives "Custom".
    for (const auto& p : presetTable)
        if (p.curve == *this) return p.name;
    return "Custom";
}

std::span<const CurvePreset> Curve::presets() {
    return presetTable;
}

PELMORA_DEFINE_EMPTY_RECORD(Curve::Linear)
PELMORA_DEFINE_RECORD(Curve::Bezier, x1, y1, x2, y2)
PELMORA_DEFINE_RECORD(Curve::Spring, damping)
PELMORA_DEFINE_EMPTY_RECORD(Curve::Bounce)
PELMORA_DEFINE_EMPTY_RECORD(Curve::Hold)
PELMORA_DEFINE_KEYED_ENUM(Curve)

}  // namespace pelmora
