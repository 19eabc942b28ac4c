#pragma once
// The eight styles of a layer-style dialog on one layer of the current page, switched on with
// their settings or off, as the agent's layer-style tool gives them.

#include <optional>
#include <vector>

#include "model/BlendMode.h"
#include "model/Effects.h"
#include "model/Fill.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

enum class LayerStyle {
    dropShadow,
    outerGlow,
    stroke,
    innerShadow,
    innerGlow,
    colorOverlay,
    gradientOverlay,
    bevel,
};

// One style switched off (`remove`), or on: from its current settings, else its starting
// ones, with each value given set. No style changes nothing.
struct LayerStyleChange {
    std::optional<LayerStyle> style;
    bool remove = false;
    std::optional<RGBA> color;
    std::optional<double> size;  // a shadow's or an inner shadow's blur, a glow's radius ...
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> opacity;
    std::optional<double> angle;
    std::optional<double> depth;
    std::optional<BlendMode> blend;
    std::optional<StrokePosition> position;  // outside is stored as absent
    std::optional<std::vector<GradientStop>> stops;
    std::optional<bool> emboss;
};

void applyLayerStyle(Effects& effects, const LayerStyleChange& change);
// "Layer style": one entry, also when the change names no style (as any call of the dialog).
void changeLayerStyle(ProjectEditor& editor, const Uuid& layerID, const LayerStyleChange& change);

}  // namespace pelmora
