#pragma once
// The changes the text controls hand to LayerEditing: the context toolbar's controls of a text
// layer and the inspector's text tab of text clips. Each changes the style (or, for an effect,
// also the effects) of text layers only; other layers it reaches are left as they are.

#include <string>
#include <string_view>

#include "editor/LayerEditing.h"
#include "model/RGBA.h"
#include "model/TextStyle.h"

namespace pelmora::TextChanges {

// What an outline starts from when only its colour or only its width is given.
inline constexpr RGBA defaultOutlineColor{0, 0, 0, 1};
inline constexpr double defaultOutlineWidth = 0.06;

LayerEditing::Change setFont(std::string family);
LayerEditing::Change setSize(double size);
// The size `step` points larger; `step` points smaller, but not below `smallest`.
LayerEditing::Change enlarge(double step);
LayerEditing::Change reduce(double step, double smallest);
// A solid fill of the colour.
LayerEditing::Change setFill(RGBA color);
LayerEditing::Change setWeight(FontWeight weight);
LayerEditing::Change setItalic(bool on);
LayerEditing::Change setUppercase(bool on);
// Leading, then centre, then trailing, then leading again.
TextAlign nextAlignment(TextAlign alignment);
LayerEditing::Change cycleAlignment();
LayerEditing::Change setLetterSpacing(double spacing);
LayerEditing::Change setLineHeight(double height);
// The outline's colour, with the default width when it had none; its width, with the default
// colour when it had none.
LayerEditing::Change setOutlineColor(RGBA color);
LayerEditing::Change setOutlineWidth(double width);
// "Text effect": the preset of that id on the style and the layer's effects
// (TextEffectPreset::applyTo). An id of no preset changes nothing.
LayerEditing::Change applyEffect(std::string_view presetID);
// The text clip's "Style": the preset on the style, and Neon's glow; the layer's other
// effects stay.
LayerEditing::Change applyLook(std::string_view presetID);

}  // namespace pelmora::TextChanges
