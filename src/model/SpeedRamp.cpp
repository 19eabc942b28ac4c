/*
 * Computes playback speed along a clip from a set of points that may be stored in any order. Each
 * evaluation sorts a copy, finds the two neighbours of the place and eases between them;
 * integration and slicing build on that. Presets only produce points and a name.
 */
#include "model/SpeedRamp.h"
#include "model/Json.h"

#include <algorithm>
#include <cmath>

#include "model/Curve.h"

namespace pelmora {

namespace {

// The stable sort keeps points at the same place in list order, which makes a sudden jump
// possible: from that place on, the last of them applies.
std::vector<SpeedRamp::Point> sortedPoints(const std::vector<SpeedRamp::Point>& points) {
    std::vector<SpeedRamp::Point> sorted = points;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const SpeedRamp::Point& a, const SpeedRamp::Point& b) { return a.at < b.at; });
    return sorted;
}

double speedAt(const std::vector<SpeedRamp::Point>& sorted, double x) {
    if (sorted.empty()) return 1;
    if (x <= sorted.front().at) return sorted.front().speed;
    if (x >= sorted.back().at) return sorted.back().speed;
    auto next = std::find_if(sorted.begin(), sorted.end(),
                             [x](const SpeedRamp::Point& p) { return p.at > x; });
    // Only a place that is not a number gets here without a later point.
    if (next == sorted.end()) return sorted.back().speed;
    // Stepping back is valid because x lies beyond the first point, so next cannot be the
    // beginning.
    const SpeedRamp::Point& p0 = *(next - 1);
    const SpeedRamp::Point& p1 = *next;
    static const Curve ease = Curve::bezier(0.37, 0, 0.63, 1);
    // The floor on the gap keeps the division finite for points that almost coincide.
    double u = (x - p0.at) / std::max(p1.at - p0.at, 0.000001);
    double v = p0.speed + (p1.speed - p0.speed) * ease.evaluate(u);
    if (std::isnan(v) || v < 0.05) return 0.05;
    return v;
}

}  // namespace

double SpeedRamp::evaluateSpeed(double x) const {
    return speedAt(sortedPoints(points), x);
}

double SpeedRamp::integrateSpeed(double x) const {
    // Written so that a NaN fails the comparison and becomes 0, which makes the integral 0.
    double X = x >= 0 ? std::min(x, 1.0) : 0.0;
    // One sort serves all 96 evaluations; the result is the same as sorting each time.
    const std::vector<Point> sorted = sortedPoints(points);
    double sum = 0;
    for (int i = 0; i < 96; ++i) {
        double a = X * i / 96;
        double b = X * (i + 1) / 96;
        // Each slice is sampled at its middle: for X = 0.96 the slices are 0.01 wide and the first
        // sample is at 0.005.
        sum += speedAt(sorted, (a + b) * 0.5) * (b - a);
    }
    return sum;
}

std::vector<SpeedRamp::Point> SpeedRamp::sliceRange(double a, double b) const {
    double d = std::max(b - a, 0.000001);
    std::vector<Point> out;
    out.push_back({0, evaluateSpeed(a)});
    // Points exactly on a or b are left out, since the evaluated end points stand for them. With a
    // = 0.2 and b = 0.6, a point at 0.3 moves to 0.25.
    for (const Point& p : points)
        if (p.at > a && p.at < b) out.push_back({(p.at - a) / d, p.speed});
    out.push_back({1, evaluateSpeed(b)});
    return out;
}

std::optional<SpeedRamp> SpeedRamp::makePreset(std::string_view name, double place) {
    // NaN is tested separately because min and max would let it through. The limits keep the
    // offset points below inside the clip and in order: with c = 0.9, velocity's fourth point
    // stops at 0.95.
    double c = std::isnan(place) ? 0.1 : std::min(std::max(place, 0.1), 0.9);
    std::vector<Point> points;
    if (name == "velocity") {
        points = {{0, 1},
                  {std::max(c - 0.2, 0.05), 3},
                  {c, 0.25},
                  {std::min(c + 0.15, 0.95), 0.4},
                  {1, 1.6}};
    } else if (name == "ramp_up") {
        points = {{0, 0.5}, {1, 3}};
    } else if (name == "slow_down") {
        points = {{0, 2.5}, {1, 0.35}};
    } else if (name == "bullet") {
        points = {
            {0, 1.2}, {std::max(c - 0.1, 0.05), 0.2}, {std::min(c + 0.1, 0.95), 0.2}, {1, 1.2}};
    } else if (name == "punch") {
        points = {{0, 3}, {c, 3}, {std::min(c + 0.05, 0.95), 0.3}, {1, 0.8}};
    } else {
        return std::nullopt;
    }
    return SpeedRamp{std::move(points), std::string(name)};
}

PELMORA_DEFINE_RECORD(SpeedRamp::Point, at, speed)
PELMORA_DEFINE_RECORD(SpeedRamp, points, name)

}  // namespace pelmora
