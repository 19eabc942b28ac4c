/*
 * Binds named layer changes to the editor: each maker returns three callbacks that forward to it,
 * one set for the selected layers and one for the selected timeline clips. Each callback checks
 * the editor again when it is called, so controls may keep the set longer than the editor lives.
 */
#include "editor/LayerEditing.h"

#include <QPointer>

#include "editor/ProjectEditor.h"

namespace pelmora {

LayerEditing makeLayerEditing(ProjectEditor& editor) {
    const QPointer<ProjectEditor> target(&editor);
    return LayerEditing{
        [target](std::string_view name, const LayerEditing::Change& change) {
            // QPointer turns null only when the object is destroyed; isAlive() also covers an
            // editor that still exists but is already torn down.
            if (target && target->isAlive()) target->updateDesign(name, change);
        },
        [target](std::string_view name, const LayerEditing::Change& change) {
            if (target && target->isAlive()) target->updateSelectedLayersLive(name, change);
        },
        [target] {
            if (target && target->isAlive()) target->endGesture();
        }};
}

LayerEditing makeSelectedClipsEditing(ProjectEditor& editor) {
    const QPointer<ProjectEditor> target(&editor);
    return LayerEditing{
        [target](std::string_view name, const LayerEditing::Change& change) {
            // The flag tells the two apart: false commits the change, true makes a live step.
            if (target && target->isAlive()) target->updateSelectedClips(name, false, change);
        },
        [target](std::string_view name, const LayerEditing::Change& change) {
            if (target && target->isAlive()) target->updateSelectedClips(name, true, change);
        },
        [target] {
            if (target && target->isAlive()) target->endGesture();
        }};
}

}  // namespace pelmora
