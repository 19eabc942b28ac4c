/*
 * Routes a picked colour by the content of the selected layer: text and shapes are changed through
 * updateDesign, anything else ends in editDesign on a page. The returned string is the name given
 * to the edit, and is empty when the project has no page to colour.
 */
#include "editor/ProjectPalette.h"

#include <optional>
#include <utility>

#include "editor/ProjectEditor.h"
#include "model/Fill.h"
#include "model/Layer.h"

namespace pelmora {

void setPalette(ProjectEditor& editor, std::vector<RGBA> palette, std::string_view name) {
    // The lambda owns the moved-in list and copies it into the project, so running it again would
    // give the same palette.
    editor.editProject(name, [palette = std::move(palette)](Project& project) {
        project.palette = palette;
    });
}

std::string_view applyPaletteColor(ProjectEditor& editor, RGBA color) {
    if (const std::optional<Layer> selected = editor.getSelectedLayer()) {
        const LayerContent& content = selected->content;
        if (content.is<LayerContent::Text>()) {
            editor.updateDesign("Color", [color](Layer& layer) {
                // `selected` is a separate copy, so the type is tested again on the layer being
                // edited.
                if (TextContent* text = layer.content.getMutable<LayerContent::Text>())
                    text->style.fill = Fill::color(color);
            });
            return "Color";
        }
        if (content.is<LayerContent::Shape>()) {
            editor.updateDesign("Color", [color](Layer& layer) {
                if (ShapeContent* shape = layer.content.getMutable<LayerContent::Shape>())
                    shape->fill = Fill::color(color);
            });
            return "Color";
        }
    }
    // Also reached when the selected layer is neither text nor shape.
    const Project& project = editor.getProject();
    if (project.designs.empty()) return {};
    const std::size_t index = editor.findCurrentDesignIndex();
    // With 3 pages, an index of 3 falls back to page 0, which exists because of the check above.
    const Uuid pageID = project.designs[index < project.designs.size() ? index : 0].id;
    editor.editDesign(pageID, "Background",
                      [color](Design& page) { page.setBackground(Fill::color(color)); });
    return "Background";
}

}  // namespace pelmora
