#pragma once
// The constant lists of the text controls, also read by other editors of text: the font
// families offered, in menu order, and the one-click text effects.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "model/Layer.h"
#include "model/TextStyle.h"

namespace pelmora {

// The 44 families of the font menu. Each resolves through the font substitution table to an
// installed face.
const std::array<std::string_view, 44>& fontFamilies();

struct TextEffectPreset {
    std::string_view id;
    std::string_view name;
    std::function<void(TextStyle&)> apply;

    // The nine presets, in menu order.
    static const std::vector<TextEffectPreset>& all();
    // What picking the preset does to a text layer: its `apply` on the style, then the layer
    // effects of "glow", "none" and "shadow". Other layers are left as they are.
    void applyTo(Layer& layer) const;
};

}  // namespace pelmora
