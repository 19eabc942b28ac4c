#pragma once
// How long a transition lasts when nothing gives its length.

#include "model/TransitionKind.h"

namespace pelmora {

// Seconds: 0.35 for whip and glitch, 0.5 for zoomThrough, spin and push, 0.8 for lightLeak,
// 0.7 for shatter, else 0.4.
double getDefaultDuration(TransitionKind kind);

}  // namespace pelmora
