#pragma once
// The one-click text effects, in menu order: what each does to a text style, and to a text
// layer's own effects. The text controls of the page and the text clip's styles list them and
// hand them to LayerEditing through TextChanges.

#include <functional>
#include <string_view>
#include <vector>

#include "model/Layer.h"
#include "model/TextStyle.h"

namespace pelmora {

struct TextEffectPreset {
    std::string_view id;
    std::string_view name;
    std::function<void(TextStyle&)> apply;

    // The nine presets, in menu order.
    static const std::vector<TextEffectPreset>& all();
    // The preset of that id; none for an id of no preset.
    static const TextEffectPreset* find(std::string_view id);
    // What picking the preset does to a text layer: its `apply` on the style, then the layer
    // effects of "glow", "none" and "shadow". Other layers are left as they are.
    void applyTo(Layer& layer) const;
};

// Neon's glow, as its preset gives it to a layer.
GlowEffect makeNeonGlow();

}  // namespace pelmora
