#pragma once
// One layer of the current page changed from plain values by id, as the agent's tools, the
// screenshot scenes and the self-tests give them: its plain members (name, frame, turn, flip,
// opacity, blend, drop shadow, adjustment sliders) and its corner pins. Each is one change of
// the layer through ProjectEditor::updateLayer (a group keeps it to itself) under its name;
// nothing at all happens when the page has no such layer.

#include <optional>
#include <string>
#include <string_view>

#include "editor/AdjustmentChanges.h"
#include "model/BlendMode.h"
#include "model/Effects.h"
#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Each member given replaces the layer's own; the sliders take their values in order.
struct LayerFieldsChange {
    std::optional<std::string> name;
    std::optional<Rect> frame;
    std::optional<double> rotation;
    std::optional<bool> flipX;
    std::optional<double> opacity;
    std::optional<BlendMode> blend;
    std::optional<ShadowEffect> shadow;
    AdjustmentValues adjustments;
};

void applyLayerFields(Layer& layer, const LayerFieldsChange& change);
void setLayerFields(ProjectEditor& editor, const Uuid& layerID, const LayerFieldsChange& change,
                    std::string_view undoName);

// "Distort": the corners moved by the pins (setCornerPins: all zero is no distortion).
void distortLayerCorners(ProjectEditor& editor, const Uuid& layerID, const CornerPins& pins);
// "Reset corners": no corner pins.
void resetLayerCorners(ProjectEditor& editor, const Uuid& layerID);

}  // namespace pelmora
