#pragma once
// The clocks of a block and the values of its parts' properties at a time: the entrance on
// the block's local clock (paced up when a clip is too short for the whole build), the exit
// on its own clock in the clip's last seconds.

#include <optional>
#include <span>

#include "blocks/BlockScene.h"

namespace pelmora::Blocks {

// Below this a part's opacity or reveal hides it for the frame.
inline constexpr double kInvisible = 0.002;

struct Clock {
    double pace = 1;
    double local = 0;  // seconds on the entrance clock
    // Seconds since the exit began; set only when a time and a duration are given.
    std::optional<double> exitClock;

    // True when the leaves are evaluated: the exit clock is above 0.
    bool exitRuns() const { return exitClock && *exitClock > 0; }
};

// `time` is seconds since the clip's start (none: a still of the built state); `duration`
// the clip's length (none: a block without an end).
Clock makeClock(const Scene& scene, std::optional<double> time, std::optional<double> duration);

// The entrance values at a local time: tweens taken by start time (the given order among
// equal starts); a property rests at its earliest tween's start value until one starts.
PropertyValues evaluateEnter(std::span<const Tween> tweens, double time);

// Applies the leaves whose start is not after `exitClock`, each from the property's current
// value (or its rest value).
void applyLeaves(std::span<const Leave> leaves, double exitClock, PropertyValues& values);

// The part's values at a clock: entrance, then the exit when it runs.
PropertyValues evaluatePart(const Part& part, const Clock& clock);

// False when the opacity or the reveal is not above kInvisible.
bool isVisible(const PropertyValues& values);

}  // namespace pelmora::Blocks
