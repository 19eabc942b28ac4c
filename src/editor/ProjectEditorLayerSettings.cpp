/*
 * Writes plain values into one layer. The field rules sit in a function that needs only a Layer,
 * and the editor functions wrap it, or a change of the corner pins, in a
 * ProjectEditor::updateLayer call that finds the layer by id.
 */
#include "editor/ProjectEditorLayerSettings.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void applyLayerFields(Layer& layer, const LayerFieldsChange& change) {
    // Presence decides, not the value: a flipX holding false turns the flip off, while an empty
    // one leaves it alone.
    if (change.name) layer.name = *change.name;
    if (change.frame) layer.frame = *change.frame;
    if (change.rotation) layer.rotation = *change.rotation;
    if (change.flipX) layer.flipX = *change.flipX;
    if (change.opacity) layer.opacity = *change.opacity;
    if (change.blend) layer.blend = *change.blend;
    if (change.shadow) layer.effects.shadow = *change.shadow;
    applyAdjustmentValues(layer.adjustments, change.adjustments);
}

void setLayerFields(ProjectEditor& editor, const Uuid& layerID, const LayerFieldsChange& change,
                    std::string_view undoName) {
    editor.updateLayer(layerID, undoName, [&](Layer& layer) { applyLayerFields(layer, change); });
}

void distortLayerCorners(ProjectEditor& editor, const Uuid& layerID, const CornerPins& pins) {
    editor.updateLayer(layerID, "Distort", [&](Layer& layer) { setCornerPins(layer, pins); });
}

void resetLayerCorners(ProjectEditor& editor, const Uuid& layerID) {
    editor.updateLayer(layerID, "Reset corners", [](Layer& layer) { layer.corners.reset(); });
}

}  // namespace pelmora
