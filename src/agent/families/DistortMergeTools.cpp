// Free distort by the four corners, and merging or rasterising layers into pictures.

#include <memory>

#include "agent/AgentTools.h"
#include "agent/EditorCompletion.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "model/AIError.h"

namespace pelmora::PhotoshopTools {

namespace {

std::set<Uuid> layerIDs(const Design& page) {
    std::set<Uuid> ids;
    for (const Layer& layer : page.layers) ids.insert(layer.id);
    return ids;
}

// Awaits one merge of the editor and gives the new picture layer. A merge the editor could not
// make (it says so itself) fails the tool with the editor's words, never answering an old
// layer as if it were the merged picture; a project closed meanwhile fails as no project.
Task<Uuid> mergeOnce(std::shared_ptr<ProjectEditor> editor, std::set<Uuid> ids, std::string name) {
    const std::set<Uuid> before = layerIDs(editor->getCurrentDesign());
    // Awaiters are named locals: g++ 12 destroys temporaries of a co_await expression twice
    // when a failure passes through it.
    EditorCompletion<> merging([editor, ids, name](auto done) {
        editor->mergeLayers(ids, name, std::move(done));
    });
    co_await merging;
    if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(AgentTools::noProjectMessage));
    const std::optional<Layer> made = editor->getSelectedLayer();
    if (!made || before.contains(made->id) || !made->isImageLayer())
        throw AIError(std::string(ProjectEditor::mergeFailedMessage));
    co_return made->id;
}

}  // namespace

Task<ToolOutput> distortLayer(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    if (layer.isGroupLayer() || layer.isAdjustmentLayer()) throw AIError("a layer with pixels");
    if (args::readFlag(arguments, "reset") == true) {
        resetLayerCorners(*editor, layer.id);
        co_return ToolOutput::text("Reset.");
    }
    std::vector<Point> offsets;
    if (const Json* corners = ToolArguments::readArray(args::find(arguments, "corners"))) {
        for (const Json& element : *corners) {
            if (!element.is_array()) continue;
            const std::vector<double> pair = *readNumbers(&element);
            if (pair.size() != 2) throw AIError("corners: four [dx, dy] pairs");
            // Offsets from the model, held within a page size before they become geometry.
            const Size page = editor->getCurrentDesign().size;
            offsets.push_back({boundOffset(pair[0], page), boundOffset(pair[1], page)});
        }
    }
    if (offsets.size() != 4) throw AIError("corners: four [dx, dy] pairs");
    const CornerPins pins{offsets[0], offsets[1], offsets[2], offsets[3]};
    distortLayerCorners(*editor, layer.id, pins);
    co_return ToolOutput::text("Distorted.");
}

Task<ToolOutput> mergeLayers(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::set<Uuid> ids = uuidListArgument(arguments, "layer_ids");
    if (ids.empty()) throw AIError("layer_ids");
    editor->setSelection(ids);

    if (args::readFlag(arguments, "rasterize") == true) {
        std::vector<Uuid> queue;
        for (const Layer& layer : editor->getCurrentDesign().findTopmostSelected(ids))
            if (!layer.isImageLayer() && !layer.isAdjustmentLayer()) queue.push_back(layer.id);
        for (const Uuid& id : queue) {
            // Gone meanwhile (another call may have changed the page): nothing to rasterise.
            if (!editor->getCurrentDesign().findLayerIndex(id)) continue;
            Task<Uuid> rasterizing = mergeOnce(editor, {id}, "Rasterize");
            co_await rasterizing;
        }
        co_return ToolOutput::json({{"layer_id", firstID(editor->getSelection())}});
    }

    const Design& page = editor->getCurrentDesign();
    std::set<Uuid> merged;
    for (const Layer& layer : page.findTopmostSelected(ids)) merged.insert(layer.id);
    if (merged.size() == 1) {
        const Layer layer = *page.findLayer(*merged.begin());
        const std::vector<Layer> siblings = page.findChildLayers(page.findParentGroupID(layer));
        for (std::size_t i = 1; i < siblings.size(); ++i)
            if (siblings[i].id == layer.id) merged.insert(siblings[i - 1].id);
    }
    if (merged.size() < 2) throw AIError("nothing under it to merge into");
    Task<Uuid> merging = mergeOnce(editor, merged, "Merge layers");
    const Uuid made = co_await merging;
    co_return ToolOutput::json({{"layer_id", made.toString()}});
}

}  // namespace pelmora::PhotoshopTools
