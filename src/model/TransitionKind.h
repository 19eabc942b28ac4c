#pragma once
// The transitions between neighbouring clips of the main track.

#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

enum class TransitionKind {
    fade,
    dissolve,
    slideLeft,
    slideUp,
    zoom,
    flash,
    blur,
    whip,
    zoomThrough,
    spin,
    push,
    glitch,
    wipe,
    iris,
    lightLeak,
    shatter,
    pixelate,
};

PELMORA_ENUM_NAMES(TransitionKind, fade, dissolve, slideLeft, slideUp, zoom, flash, blur, whip,
                   zoomThrough, spin, push, glitch, wipe, iris, lightLeak, shatter, pixelate)

// `fade` dips to black; `dissolve` is the crossfade.
std::string_view getTitle(TransitionKind kind);

}  // namespace pelmora
