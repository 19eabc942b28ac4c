/*
 * Holds the fixed table of text effects and puts a chosen one on a style or a whole layer. A
 * preset's `apply` can reach only the text style, so effects that belong to the layer are added in
 * applyTo, matched by the preset's id. Renaming an id therefore means changing those comparisons
 * too, including the one in TextChanges.
 */
#include "editor/TextEffectPresets.h"

namespace pelmora {

namespace {

// Turns a 0 to 255 channel into the 0 to 1 range RGBA is given here: byte(255) is 1 and byte(51)
// is 0.2.
constexpr double byte(double value) { return value / 255; }

}  // namespace

const std::vector<TextEffectPreset>& TextEffectPreset::all() {
    // Built on the first call and never changed afterwards, so pointers handed out by find stay
    // valid while changes hold them.
    static const std::vector<TextEffectPreset> presets = {
        {"none", "None",
         [](TextStyle& s) {
             s.strokeColor.reset();
             s.strokeWidth = 0;
             s.highlight.reset();
         }},
        {"outline", "Outline (TikTok)",
         [](TextStyle& s) {
             s.strokeColor = RGBA{0, 0, 0, 1};
             s.strokeWidth = 0.07;
         }},
        {"hollow", "Hollow",
         [](TextStyle& s) {
             // The outline takes the fill's colour before the fill turns transparent; the other
             // way round it would be transparent too.
             s.strokeColor = s.fill.getSolidColor();
             s.strokeWidth = 0.03;
             s.fill = Fill::color(RGBA{0, 0, 0, 0});
         }},
        {"highlight", "Highlight",
         [](TextStyle& s) {
             s.highlight = RGBA{1, byte(214), byte(10), 1};
             s.fill = Fill::color(RGBA{0, 0, 0, 1});
             s.strokeColor.reset();
         }},
        {"box", "Dark box",
         [](TextStyle& s) {
             s.highlight = RGBA{0, 0, 0, 0.75};
             s.fill = Fill::color(RGBA{1, 1, 1, 1});
         }},
        {"glow", "Neon", [](TextStyle& s) { s.fill = Fill::color(RGBA{byte(224), byte(242), byte(254), 1}); }},
        {"shadow", "Shadow", [](TextStyle&) {}},
        {"gradient", "Galaxy gradient",
         [](TextStyle& s) {
             s.fill = Fill::linear({{RGBA{byte(34), byte(211), byte(238), 1}, 0},
                                    {RGBA{byte(139), byte(92), byte(246), 1}, 1}},
                                   0);
         }},
        {"fire", "Fire gradient",
         [](TextStyle& s) {
             s.fill = Fill::linear(
                 {{RGBA{1, byte(214), byte(10), 1}, 0}, {RGBA{byte(239), byte(68), byte(68), 1}, 1}},
                 90);
         }},
    };
    return presets;
}

const TextEffectPreset* TextEffectPreset::find(std::string_view id) {
    for (const TextEffectPreset& preset : all())
        if (preset.id == id) return &preset;
    return nullptr;
}

GlowEffect makeNeonGlow() { return GlowEffect{RGBA{byte(96), byte(165), byte(250), 1}, 30, 0.9}; }

void TextEffectPreset::applyTo(Layer& layer) const {
    TextContent* text = layer.content.getMutable<LayerContent::Text>();
    if (!text) return;
    apply(text->style);
    if (id == "glow") {
        layer.effects.glow = makeNeonGlow();
    } else if (id == "none") {
        // Clears all of the layer's effects, not only those a preset put there.
        layer.effects = Effects{};
    } else if (id == "shadow") {
        // Replaces just the shadow, so a glow already on the layer stays.
        layer.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.55}, 24, 0, 12};
    }
}

}  // namespace pelmora
