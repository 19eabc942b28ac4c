#pragma once
// What stays in a layer's pixels when its layer styles are drawn apart (by the compositor for
// fill opacity, by a file format that keeps styles live).

#include "model/Effects.h"

namespace pelmora {

// A copy of the effects holding only the colour effects (duotone, chroma key).
Effects pixelEffectsOnly(const Effects& effects);

}  // namespace pelmora
