/*
 * Builds small functions that edit a text layer's style when they are later run on a layer. Each
 * captures its values now and goes through styleOf or a preset, which is what makes it skip layers
 * without text. Plain settings share setStyleMember, relative ones read the layer's current style,
 * and effects come from the preset table.
 */
#include "editor/TextChanges.h"

#include <algorithm>
#include <utility>

#include "editor/TextEffectPresets.h"

namespace pelmora::TextChanges {

namespace {

TextStyle* styleOf(Layer& layer) {
    TextContent* text = layer.content.getMutable<LayerContent::Text>();
    return text ? &text->style : nullptr;
}

// One member of a text layer's style set to the value.
template <typename Value>
LayerEditing::Change setStyleMember(Value TextStyle::*member, Value value) {
    // The captured value is copied on each run, not moved out, so one change can be applied to
    // several layers.
    return [member, value = std::move(value)](Layer& layer) {
        if (TextStyle* style = styleOf(layer)) style->*member = value;
    };
}

}  // namespace

LayerEditing::Change setFont(std::string family) {
    return setStyleMember(&TextStyle::fontName, std::move(family));
}

LayerEditing::Change setSize(double size) {
    return setStyleMember(&TextStyle::size, size);
}

LayerEditing::Change enlarge(double step) {
    return [step](Layer& layer) {
        // Works from each layer's own size: with a step of 2, layers of 20 and 40 become 22 and
        // 42.
        if (TextStyle* style = styleOf(layer)) style->size += step;
    };
}

LayerEditing::Change reduce(double step, double smallest) {
    return [step, smallest](Layer& layer) {
        // With a step of 4 and a smallest of 8, a size of 10 becomes 8, and a size of 6 is raised
        // to 8.
        if (TextStyle* style = styleOf(layer)) style->size = std::max(style->size - step, smallest);
    };
}

LayerEditing::Change setFill(RGBA color) {
    return setStyleMember(&TextStyle::fill, Fill::color(color));
}

LayerEditing::Change setWeight(FontWeight weight) {
    return setStyleMember(&TextStyle::weight, weight);
}

LayerEditing::Change setItalic(bool on) {
    return setStyleMember(&TextStyle::italic, on);
}

LayerEditing::Change setUppercase(bool on) {
    return setStyleMember(&TextStyle::uppercase, on);
}

TextAlign nextAlignment(TextAlign alignment) {
    switch (alignment) {
        case TextAlign::leading: return TextAlign::center;
        case TextAlign::center: return TextAlign::trailing;
        case TextAlign::trailing: return TextAlign::leading;
    }
    // Reached only by a value outside the three named ones; it starts the cycle over.
    return TextAlign::leading;
}

LayerEditing::Change cycleAlignment() {
    return [](Layer& layer) {
        if (TextStyle* style = styleOf(layer)) style->alignment = nextAlignment(style->alignment);
    };
}

LayerEditing::Change setLetterSpacing(double spacing) {
    return setStyleMember(&TextStyle::letterSpacing, spacing);
}

LayerEditing::Change setLineHeight(double height) {
    return setStyleMember(&TextStyle::lineHeight, height);
}

LayerEditing::Change setOutlineColor(RGBA color) {
    return [color](Layer& layer) {
        TextStyle* style = styleOf(layer);
        if (!style) return;
        style->strokeColor = color;
        // Only a width of exactly 0 is replaced: 0 becomes 0.06, while 0.1 stays.
        if (style->strokeWidth == 0) style->strokeWidth = defaultOutlineWidth;
    };
}

LayerEditing::Change setOutlineWidth(double width) {
    return [width](Layer& layer) {
        TextStyle* style = styleOf(layer);
        if (!style) return;
        style->strokeWidth = width;
        if (!style->strokeColor) style->strokeColor = defaultOutlineColor;
    };
}

LayerEditing::Change applyEffect(std::string_view presetID) {
    // The presets are static: the change keeps the one it found.
    const TextEffectPreset* preset = TextEffectPreset::find(presetID);
    return [preset](Layer& layer) {
        if (preset) preset->applyTo(layer);
    };
}

// Unlike applyTo, this leaves the layer's effects alone for "none" and "shadow"; only "glow" adds
// one.
LayerEditing::Change applyLook(std::string_view presetID) {
    const TextEffectPreset* preset = TextEffectPreset::find(presetID);
    return [preset](Layer& layer) {
        TextStyle* style = styleOf(layer);
        if (!preset || !style) return;
        preset->apply(*style);
        if (preset->id == "glow") layer.effects.glow = makeNeonGlow();
    };
}

}  // namespace pelmora::TextChanges
