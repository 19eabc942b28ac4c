#pragma once
// The speeds a clip may play at, and the rate the editor's arithmetic divides by.

#include "model/Clip.h"

namespace pelmora {

// Constant speeds the editor sets lie within these bounds.
inline constexpr double minClipSpeed = 0.1;
inline constexpr double maxClipSpeed = 8;
// A ramp never plays slower than this between its points.
inline constexpr double minRampSpeed = 0.05;

// A stored speed as durations and limits use it. Only a file written elsewhere holds a speed
// of 0 or below (or one that is not a number); it counts as the slowest allowed speed rather
// than dividing by zero or running the clip backwards.
inline double getUsableSpeed(double speed) {
    return speed > 0 ? speed : minClipSpeed;
}

// The clip with a usable constant speed, for the model's timing functions.
inline Clip withUsableSpeed(Clip clip) {
    clip.speed = getUsableSpeed(clip.speed);
    return clip;
}

// The mean rate at which the clip plays its source: its ramp's speed integrated over the whole
// clip, else its constant speed; never 0 or below.
inline double getMeanRate(const Clip& clip) {
    if (!clip.speedRamp) return getUsableSpeed(clip.speed);
    const double mean = clip.speedRamp->integrateSpeed(1);
    return mean > 0 ? mean : minRampSpeed;
}

}  // namespace pelmora
