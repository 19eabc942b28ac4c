#pragma once
// The constant lists of the text controls, also read by other editors of text: the font
// families offered, in menu order, and the one-click text effects (the editor's, since picking
// one changes the layer).

#include <array>
#include <string_view>

#include "editor/TextEffectPresets.h"

namespace pelmora {

// The 44 families of the font menu. Each resolves through the font substitution table to an
// installed face.
const std::array<std::string_view, 44>& fontFamilies();

}  // namespace pelmora
