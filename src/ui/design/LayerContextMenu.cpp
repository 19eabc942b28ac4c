/*
 * Offers the commands for one layer of the page. Labels and the choice of items come from a copy
 * of the layer read while the menu is built; each item keeps only the layer's id and a guarded
 * pointer, and works on the editor at the time it is chosen. Commands that act on the selection
 * first make this layer the whole selection.
 */
#include "ui/design/LayerContextMenu.h"

#include <QPointer>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerPanel.h"
#include "ui/design/ArrangeCommands.h"

namespace pelmora {

Clip LayerContextMenu::makeClip(const Layer& layer, double playhead) {
    Clip clip;
    clip.layer = layer;
    // The copy needs its own id because the original stays on the page under the old one.
    clip.layer.id = Uuid::random();
    clip.start = playhead;
    // With the playhead at 10 the clip runs from 10 to 14.
    clip.duration = clipDuration;
    clip.trimIn = 0;
    clip.speed = 1;
    clip.volume = 1;
    clip.fadeIn = 0;
    clip.fadeOut = 0;
    clip.motionIn = MotionPreset::pop;
    clip.motionOut = MotionPreset::none;
    clip.kenBurns = false;
    return clip;
}

void LayerContextMenu::sendToVideo(ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    // Looked up again at the time of the call, since the layer may have gone after the menu was
    // built.
    if (!layer) return;
    editor.insertClip(makeClip(*layer, editor.getPlayhead()),
                      layer->isTextLayer() ? TrackKind::text : TrackKind::overlay, "Send to video");
    editor.setWorkspace(Workspace::montage);
}

LayerContextMenu::LayerContextMenu(ProjectEditor& editor, const Uuid& layerID, QWidget* parent)
    : ActionMenu(parent) {
    setObjectName("layerContextMenu");
    const QPointer<ProjectEditor> target(&editor);
    const Uuid id = layerID;
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    // Each command runs on the editor as it is when chosen, if it is still open.
    const auto item = [this, target](const QString& title, std::function<void(ProjectEditor&)> act) {
        return addAction(title, this, [target, act = std::move(act)] {
            if (target && target->isAlive()) act(*target);
        });
    };

    item("Copy", [id](ProjectEditor& e) {
        e.setSelection({id});
        e.copySelectedLayers();
    });
    item("Paste", [](ProjectEditor& e) { e.paste(); });
    item("Duplicate", [id](ProjectEditor& e) {
        e.setSelection({id});
        e.duplicateSelectedLayers();
    });
    addSeparator();
    for (const ArrangeCommand& command : arrangeCommands()) {
        // The command is captured by reference, so the list behind arrangeCommands() has to
        // outlive this menu.
        item(command.title, [id, &command](ProjectEditor& e) {
            e.setSelection({id});
            command.run(e);
        });
    }
    addSeparator();
    if (layer && layer->isImageLayer()) {
        item("Edit image", [id](ProjectEditor& e) {
            e.setSelection({id});
            e.setImageEditLayerID(id);
        });
        item("Set as background", [id](ProjectEditor& e) { e.setAsBackground(id); });
    }
    // A layer that wasn't found is labelled "Lock".
    item(layer && layer->isLocked ? "Unlock" : "Lock",
         [id](ProjectEditor& e) { toggleLayerLock(e, id); });
    item("Send to video", [id, found = layer.has_value()](ProjectEditor& e) {
        if (found) sendToVideo(e, id);
    });
    addSeparator();
    QAction* remove = item("Delete", [id](ProjectEditor& e) {
        e.setSelection({id});
        e.deleteSelectedLayers();
    });
    markDestructive(remove);
}

// Compares the exact label, so the lock item is found under "Lock" or "Unlock", whichever this
// menu was built with.
QAction* LayerContextMenu::findItem(const QString& title) const {
    for (QAction* action : actions())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace pelmora
