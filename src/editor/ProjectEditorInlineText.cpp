/*
 * Carries typed text into a layer through the editor's drag update, and removes a layer from the
 * current page as a named edit.
 */
#include "editor/ProjectEditorInlineText.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void setTextLayerTextLive(ProjectEditor& editor, const Uuid& layerID, const std::string& text,
                          const std::string& name) {
    editor.updateLayerDuringDrag(layerID, [&](Layer& layer) {
        // Checked before anything is written, so a layer of another kind keeps its name as well as
        // its content.
        TextContent* content = layer.content.getMutable<LayerContent::Text>();
        if (!content) return;
        content->text = text;
        layer.name = name;
    });
}

void deleteEmptyText(ProjectEditor& editor, const Uuid& layerID) {
    const std::size_t index = editor.findCurrentDesignIndex();
    // The index can lie past the pages, so it is tested before it is used to read the page's id.
    if (index >= editor.getProject().designs.size()) return;
    editor.editDesign(editor.getProject().designs[index].id, "Delete empty text", [&](Design& page) {
        if (const auto at = page.findLayerIndex(layerID)) page.layers.erase(*at);
    });
}

}  // namespace pelmora
