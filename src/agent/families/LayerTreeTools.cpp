// The layer tree as a layers panel shows it, groups, layer settings and the stacking order.

#include <algorithm>
#include <memory>

#include "agent/AgentTools.h"
#include "agent/ToolJSON.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerPanel.h"
#include "editor/ProjectEditorLayerTree.h"
#include "model/AIError.h"

namespace pelmora::PhotoshopTools {

namespace {

// Reads the open page's layer tree into JSON rows and edits it: grouping, ungrouping, layer
// settings and moves. The editing tools share one path: require the editor, resolve the named
// layers, validate, then make the change through the editor. Grouping and ungrouping act on the
// editor's selection, so they replace it first. Layers are held as copies taken before the edit,
// so a result that depends on the edit is read from the editor again afterwards.
Json layerRow(const Layer& layer, const Design& page) {
    const Rect frame = layer.frame.standardized();
    Json row = {{"id", layer.id.toString()},
                {"name", layer.name},
                {"kind", std::string(layer.content.getKindTitle())},
                {"visible", layer.isVisible},
                {"opacity", layer.opacity},
                {"blend", std::string(getRawValue(layer.blend))},
                {"x", AgentTools::truncateToInt(frame.minX())},
                {"y", AgentTools::truncateToInt(frame.minY())},
                {"w", AgentTools::truncateToInt(frame.width())},
                {"h", AgentTools::truncateToInt(frame.height())}};
    // Rows form a flat list, and this id is what lets a reader rebuild the nesting. A layer
    // without the key has no parent group.
    if (std::optional<Uuid> parent = page.findParentGroupID(layer))
        row["parent_id"] = parent->toString();
    // From here on, keys are written only when they say something: a missing `clipped`, `mask`,
    // `styles` or `distorted` means no, and a missing `rotation` means 0. `pass_through` appears
    // for every group, with either value.
    if (layer.isClipped()) row["clipped"] = true;
    if (const auto* group = layer.content.get<LayerContent::Group>())
        row["pass_through"] = group->passThrough;
    if (layer.rotation != 0) row["rotation"] = layer.rotation;
    if (layer.mask) row["mask"] = true;
    if (layer.filters && !layer.filters->empty()) {
        Json filters = Json::array();
        for (const SmartFilter& filter : *layer.filters)
            filters.push_back({{"id", filter.id.toString()},
                               {"kind", std::string(getRawValue(filter.kind))},
                               {"enabled", filter.enabled}});
        row["filters"] = std::move(filters);
    }
    if (layer.effects.hasAnyEffect()) row["styles"] = true;
    if (layer.corners) row["distorted"] = true;
    return row;
}

}  // namespace

Task<ToolOutput> getLayerTree(Json) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Design& page = editor->getCurrentDesign();
    Json rows = Json::array();
    // Walks from the last stored layer to the first: three layers come out as indexes 2, 1, 0. The
    // test happens before the decrement, so an unsigned index works and an empty page gives no
    // rows.
    for (std::size_t i = page.layers.size(); i-- > 0;) rows.push_back(layerRow(page.layers[i], page));
    co_return ToolOutput::json({{"page",
                                 {{"width", AgentTools::truncateToInt(page.size.width)},
                                  {"height", AgentTools::truncateToInt(page.size.height)}}},
                                {"layers", std::move(rows)}});
}

Task<ToolOutput> groupLayers(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::set<Uuid> ids = uuidListArgument(arguments, "layer_ids");
    const Design& page = editor->getCurrentDesign();
    // `all_of` is true for an empty list, which is why emptiness is tested separately below. One
    // unknown id refuses the whole call before the selection is touched.
    const bool allHere = std::all_of(ids.begin(), ids.end(),
                                     [&](const Uuid& id) { return page.findLayerIndex(id); });
    if (ids.empty() || !allHere) throw AIError("layer_ids: give existing layer ids");

    editor->setSelection(ids);
    editor->groupLayers();
    // The new group is the selection; anything else means no group was made.
    const std::set<Uuid>& selection = editor->getSelection();
    const std::optional<Layer> group = editor->getSelectedLayer();
    // The `ids.contains` test catches a selection that did not change. If the call named just one
    // existing group and nothing was made, that group would still be selected and would otherwise
    // pass for the new one.
    if (selection.empty() || !group || !group->isGroupLayer() || ids.contains(group->id))
        throw AIError("couldn't group");
    if (std::optional<std::string> name = args::readText(arguments, "name"))
        renameLayer(*editor, group->id, *name);
    co_return ToolOutput::json({{"group_id", group->id.toString()}});
}

Task<ToolOutput> ungroup(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer group = findLayer(*editor, args::find(arguments, "group_id"));
    if (!group.isGroupLayer()) throw AIError("group_id is not a group");
    // The editor ungroups whatever is selected, so the selection has to be narrowed to this group
    // first.
    editor->setSelection({group.id});
    editor->ungroupLayers();
    co_return ToolOutput::text("Ungrouped.");
}

// Every setting is optional and an absent argument stays `nullopt`, which keeps "not given" apart
// from values such as 0 or false. All are read before the one call to `setLayerProperties`, so a
// call with several settings is handed over as one change.
Task<ToolOutput> setLayer(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer target = findLayer(*editor, args::find(arguments, "layer_id"));
    const Size pageSize = editor->getCurrentDesign().size;

    const std::optional<BlendMode> blend = [&]() -> std::optional<BlendMode> {
        if (auto raw = args::readText(arguments, "blend")) return parseRawValue<BlendMode>(*raw);
        return std::nullopt;
    }();
    const std::optional<double> opacity = args::readDouble(arguments, "opacity");
    const std::optional<bool> visible = args::readFlag(arguments, "visible");
    const std::optional<bool> locked = args::readFlag(arguments, "locked");
    const std::optional<bool> clipped = args::readFlag(arguments, "clipped");
    const std::optional<bool> passThrough = args::readFlag(arguments, "pass_through");
    const std::optional<std::string> name = args::readText(arguments, "name");
    // Bounded before the edit: these become the layer's geometry and what rendering it costs.
    const auto position = [&](std::string_view key) -> std::optional<double> {
        if (auto v = args::readDouble(arguments, key)) return boundPosition(*v, pageSize);
        return std::nullopt;
    };
    const auto side = [&](std::string_view key) -> std::optional<double> {
        if (auto v = args::readDouble(arguments, key)) return boundSide(*v, pageSize);
        return std::nullopt;
    };
    const std::optional<double> x = position("x"), y = position("y");
    const std::optional<double> w = side("w"), h = side("h");
    std::optional<double> rotation;
    if (auto r = args::readDouble(arguments, "rotation")) rotation = boundDegrees(*r);

    // The values are matched by position. `x`, `y`, `w`, `h` and `rotation` share one type, so
    // swapping two of them would still compile and set the wrong property.
    setLayerProperties(*editor, target.id,
                       {blend, opacity, visible, locked, clipped, passThrough, name, x, y, w, h, rotation});
    // `target` was copied before the edit and still shows the old state, so the layer is looked up
    // again. If it can't be found, the answer is false.
    const std::optional<Layer> after = editor->getCurrentDesign().findLayer(target.id);
    co_return ToolOutput::json({{"clipped", after && after->isClipped()}});
}

Task<ToolOutput> moveLayer(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    std::optional<Uuid> into;
    // Only the exact word "page" leaves `into` empty, meaning the page's top level. Anything else,
    // a missing argument included, goes through the layer lookup and must turn out to be a group.
    if (args::readText(arguments, "into") != "page") {
        const Layer group = findLayer(*editor, args::find(arguments, "into"));
        if (!group.isGroupLayer()) throw AIError("into: a group_id or \"page\"");
        into = group.id;
    }
    const std::optional<Uuid> above = ToolArguments::readUUID(args::find(arguments, "above_id"));
    moveLayerInTree(*editor, layer.id, into, above);
    co_return ToolOutput::text("Moved.");
}

}  // namespace pelmora::PhotoshopTools
