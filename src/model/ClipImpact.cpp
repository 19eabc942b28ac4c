// Impacts: short bursts of motion (a punch-in, a shake, a slam, a push) written into a clip's
// transform keyframes around one moment. Every caller that adds impact keyframes comes here.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/Clip.h"

namespace pelmora {

namespace {

constexpr double keyframeTolerance = 0.03;  // seconds, as Clip::setKeyframe merges

// A shake is drawn frame pair by frame pair; more steps than this would only pile keyframes
// onto each other (and cost quadratic time to sort in), whatever the clip's length.
constexpr double maximumShakeSteps = 4096;

const Curve snap = Curve::bezier(0.16, 1, 0.3, 1);
const Curve settle = Curve::bezier(0.4, 0, 0.2, 1);
const Curve accelerate = Curve::bezier(0.32, 0, 0.67, 0);
const Curve linear = Curve::linear();

// A number in [0, 1) drawn from the step index alone: the same step always shakes alike.
double stepNoise(std::uint64_t index, std::uint64_t axis) {
    const std::uint64_t h = index * 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = h ^ axis;
    z ^= z >> 31;
    z *= 0x94d049bb133111ebULL;
    return static_cast<double>((z >> 11) ^ (z >> 40)) / 9007199254740992.0;  // 2^53
}

constexpr std::uint64_t axisX = 0x93a31967d2c87e91ULL;
constexpr std::uint64_t axisY = 0x23d32ed6c1c6026bULL;
constexpr std::uint64_t axisRotation = 0x2e9de7cb6119afa7ULL;

double defaultDuration(std::string_view kind) {
    if (kind == "punch") return 0.35;
    if (kind == "shake" || kind == "slam") return 0.4;
    return 1.0;  // zoom_in, zoom_out
}

KeyframeSample scaled(KeyframeSample pose, double factor) {
    pose.scale *= factor;
    return pose;
}

}  // namespace

void Clip::addImpact(std::string_view kind, std::optional<double> length, int fps, double time,
                     double strength) {
    const bool known = kind == "punch" || kind == "shake" || kind == "slam" ||
                       kind == "zoom_in" || kind == "zoom_out";
    // A moment or an amount that is not a number would make the project unwritable.
    if (!known || !std::isfinite(time) || !std::isfinite(strength)) return;

    const int rate = std::max(fps, 1);
    const double frame = 1.0 / rate;
    const double d = length && std::isfinite(*length) ? *length : defaultDuration(kind);

    const KeyframeSample base = sampleKeyframes(time).value_or(
        KeyframeSample{{layer.frame.midX(), layer.frame.midY()}, 1, layer.rotation, layer.opacity});

    const auto clampTime = [this](double t) { return std::max(std::min(t, duration), 0.0); };
    const auto key = [&](const KeyframeSample& pose, double at, const Curve* curve) {
        const double t = clampTime(at);
        setKeyframe(pose, t);
        if (!curve) return;
        for (ClipKeyframe& k : *keyframes) {
            if (std::abs(k.time - t) < keyframeTolerance) {
                k.curve = *curve;
                break;
            }
        }
    };

    const auto shakeSteps = [&](double s) {
        // d x fps / 2 (not d / (2 / fps), which loses a step to rounding: 3.76 s at 25 fps is
        // 47 steps), bounded by the two-frame steps that fit in the clip before it is made an
        // integer, and at least three.
        const double wanted = d * rate / 2;
        const double fitting = duration * rate / 2;
        const double bounded = std::min({wanted, fitting, maximumShakeSteps});
        const long n = bounded > 0 ? static_cast<long>(bounded) : 0;
        const long count = n > 3 ? n : 3;
        for (long i = 1; i <= count; ++i) {
            const double p = static_cast<double>(i) / static_cast<double>(count);
            const double decay = (1 - p) * (1 - p);
            const auto index = static_cast<std::uint64_t>(i);
            KeyframeSample pose = base;
            pose.center.x = base.center.x + (stepNoise(index, axisX) - 0.5) * 40 * strength * decay;
            pose.center.y = base.center.y + (stepNoise(index, axisY) - 0.5) * 32 * strength * decay;
            pose.rotation =
                base.rotation + (stepNoise(index, axisRotation) - 0.5) * 3 * strength * decay;
            key(pose, s + d * p, &linear);
        }
    };

    if (kind == "punch") {
        key(base, time - frame, &snap);
        key(scaled(base, 1 + 0.12 * strength), time + 0.05, &settle);
        key(base, time + d, nullptr);
    } else if (kind == "shake" || kind == "slam") {
        if (kind == "slam") {
            KeyframeSample big = scaled(base, 1 + 0.5 * strength);
            big.opacity = 0;
            key(big, time - frame, &accelerate);
            key(base, time + 0.08, &linear);
            shakeSteps(time + 0.08);
        } else {
            key(base, time - frame, &linear);
            shakeSteps(time);
        }
    } else if (kind == "zoom_in") {
        key(base, time, &snap);
        key(scaled(base, 1 + 0.25 * strength), time + d, nullptr);
    } else {
        key(scaled(base, 1 + 0.25 * strength), time, &snap);
        key(base, time + d, nullptr);
    }
}

}  // namespace pelmora
