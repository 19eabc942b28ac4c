/*
 * Builds a template's design at the current page's size and copies its background and layers into
 * that page inside one editProject call. The font change takes a separate path: it checks the
 * selected layer first, then edits through updateDesign.
 */
#include "editor/ProjectEditorTemplates.h"

#include <string>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "render/TextLayout.h"
#include "templates/DesignTemplates.h"

namespace pelmora {

Design buildTemplateForCurrentPage(const ProjectEditor& editor, const DesignTemplate& entry) {
    return entry.layout(editor.getCurrentDesign().size).fitTextFrames(QtTextMeasurer());
}

void useTemplate(ProjectEditor& editor, const DesignTemplate& entry) {
    const Design built = buildTemplateForCurrentPage(editor, entry);
    const std::size_t index = editor.findCurrentDesignIndex();
    editor.editProject("Use template", [&](Project& project) {
        // An index past the end leaves the pages as they were, though the selection is still
        // cleared below.
        if (index >= project.designs.size()) return;
        Design& page = project.designs.mutableAt(index);
        page.background = built.background;
        page.layers = built.layers;
    });
    // The page's former layers have been replaced, so a selection kept here could name layers it
    // no longer holds.
    editor.setSelection({});
}

void setLayerFont(Layer& layer, std::string_view family) {
    if (auto* text = layer.content.getMutable<LayerContent::Text>()) text->style.fontName = std::string(family);
}

bool setSelectedTextFont(ProjectEditor& editor, std::string_view family) {
    const std::optional<Layer> selected = editor.getSelectedLayer();
    if (!selected || !selected->isTextLayer()) return false;
    const std::string name(family);
    editor.updateDesign("Font", [&name](Layer& layer) { setLayerFont(layer, name); });
    return true;
}

}  // namespace pelmora
