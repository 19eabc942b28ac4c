#include "ui/design/TextPresets.h"

namespace pelmora {

namespace {

constexpr double byte(double value) { return value / 255; }

}  // namespace

const std::array<std::string_view, 44>& fontFamilies() {
    static const std::array<std::string_view, 44> families = {
        "Helvetica Neue", "Avenir Next", "Avenir Next Condensed", "Futura", "Impact",
        "Arial Black", "DIN Condensed", "DIN Alternate", "Gill Sans", "Optima", "Didot",
        "Bodoni 72", "Baskerville", "Georgia", "Hoefler Text", "Palatino", "Big Caslon",
        "Charter", "Iowan Old Style", "Rockwell", "American Typewriter", "Courier New", "Menlo",
        "Copperplate", "Chalkboard SE", "Marker Felt", "Noteworthy", "Bradley Hand",
        "Snell Roundhand", "Zapfino", "Savoye LET", "Brush Script MT", "Chalkduster",
        "Herculanum", "Papyrus", "Trattatello", "Phosphate", "Luminari", "SF Pro",
        "SF Pro Rounded", "New York", "Arial Rounded MT Bold", "Comic Sans MS", "Arial Narrow"};
    return families;
}

const std::vector<TextEffectPreset>& TextEffectPreset::all() {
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

void TextEffectPreset::applyTo(Layer& layer) const {
    TextContent* text = layer.content.getMutable<LayerContent::Text>();
    if (!text) return;
    apply(text->style);
    if (id == "glow") {
        layer.effects.glow = GlowEffect{RGBA{byte(96), byte(165), byte(250), 1}, 30, 0.9};
    } else if (id == "none") {
        layer.effects = Effects{};
    } else if (id == "shadow") {
        layer.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.55}, 24, 0, 12};
    }
}

}  // namespace pelmora
