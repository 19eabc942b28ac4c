#pragma once
// Interface animations: each runs a value from 0 to 1 over its duration on an ease curve and
// calls back at every frame. A spring of the interface is an ease-out over its response time
// (the springs used have no overshoot). Tests switch animations to instant: every animation
// then reaches its end inside the call that starts it.

#include <chrono>
#include <functional>

class QObject;
class QVariantAnimation;

namespace pelmora {

namespace Motion {

enum class Curve { easeInOut, easeOut };

// When true, animations jump to their end at once.
bool isInstant();
void setInstant(bool instant);

// Runs `step` with the eased progress (0 to 1) until the end, then `done`. The animation
// belongs to `owner` and stops with it; starting another on the same owner and `slot` stops
// the one running there first (without its `done`).
void animate(QObject* owner, const char* slot, std::chrono::milliseconds duration, Curve curve,
             std::function<void(double)> step, std::function<void()> done = {});

// Stops the animation of `owner` in `slot`, if one runs (without its `done`).
void stop(QObject* owner, const char* slot);

}  // namespace Motion

}  // namespace pelmora
