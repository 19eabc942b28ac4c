#pragma once
// The look of text placed over the video as a title: white, heavy, centred, in the timeline's
// usual face. The agent's text tools start from it.

#include "model/TextStyle.h"

namespace pelmora {

// "Avenir Next", heavy, solid white, centred, at `size` canvas pixels; every other member at
// the text style's neutral value.
TextStyle makeTitleStyle(double size);

}  // namespace pelmora
