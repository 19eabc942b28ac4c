// Adjustment layers and smart filters: non-destructive image editing of the current page.

#include <algorithm>
#include <cmath>
#include <memory>

#include "agent/AgentTools.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorAdjustmentLayers.h"
#include "model/AIError.h"

namespace pelmora::PhotoshopTools {

namespace {

// The content changed by `settings` when it is an object; the content as it is otherwise.
AdjustmentLayerContent withSettings(AdjustmentLayerContent content, const Json& arguments) {
    // The content arrives by value, so settings are applied to a private copy; the caller's own
    // content changes only when it stores the returned one.
    if (const Json* settings = ToolArguments::readObject(args::find(arguments, "settings")))
        applySettings(*settings, content);
    return content;
}

// The filter numbers of a call, each read once; the amount and radius bounded by the kind's
// sliders, since they decide how far a filter reaches and so its work.
SmartFilterSettings readFilterNumbers(const Json& arguments, SmartFilterKind kind, const Size& page) {
    // The farthest a slider goes from zero on either side: a control running from -100 to 40 gives
    // 100, so one limit serves negative and positive values.
    const auto reach = [](const SmartFilterControl& c) {
        return std::max(std::abs(c.minimum), std::abs(c.maximum));
    };
    // Empty for a kind with no radius slider; a radius passed for such a kind is then bounded with
    // 1 as its limit.
    const std::optional<SmartFilterControl> radiusControl = getRadiusControl(kind);
    SmartFilterSettings n;
    if (auto v = args::readDouble(arguments, "amount"))
        n.amount = boundFilterSetting(*v, reach(getAmountControl(kind)), page);
    if (auto v = args::readDouble(arguments, "radius"))
        n.radius = boundFilterSetting(*v, radiusControl ? reach(*radiusControl) : 1, page);
    if (auto v = args::readDouble(arguments, "angle")) n.angle = boundDegrees(*v);
    // The centre and the fade are handed on as read, and an absent one is stored as absent.
    n.centerX = args::readDouble(arguments, "center_x");
    n.centerY = args::readDouble(arguments, "center_y");
    n.fade = args::readDouble(arguments, "fade");
    return n;
}

}  // namespace

// Works through the editor's selection: it is set to the layer to add above, the editor adds, and
// the new layer is then read back as the selected one. The call therefore leaves the user's
// selection changed.
Task<ToolOutput> addAdjustmentLayer(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    std::optional<AdjustmentKind> kind;
    // A missing kind and an unrecognised one both leave this empty and end in the same error,
    // before the selection is touched.
    if (auto raw = args::readText(arguments, "kind")) kind = parseRawValue<AdjustmentKind>(*raw);
    if (!kind) throw AIError("unknown kind");
    // Read before anything is added: a refused setting adds nothing.
    const AdjustmentLayerContent content =
        withSettings(AdjustmentLayerContent::makeDefault(*kind), arguments);

    // Stays empty when no id is given or the id names no layer of the current design; the
    // selection is then cleared and the call goes on.
    std::set<Uuid> above;
    if (auto id = ToolArguments::readUUID(args::find(arguments, "above_layer_id")))
        if (editor->getCurrentDesign().findLayerIndex(*id)) above.insert(*id);
    editor->setSelection(std::move(above));
    editor->addAdjustmentLayer(*kind);
    // The add is judged by what is selected afterwards: no selection, or a selected layer of
    // another type, counts as a failure.
    const std::optional<Layer> added = editor->getSelectedLayer();
    if (!added || !added->isAdjustmentLayer()) throw AIError("couldn't add it");

    // Without settings this second edit is skipped and the layer keeps what the editor gave it for
    // the kind.
    if (args::find(arguments, "settings")) setAdjustmentLayerContent(*editor, added->id, content);
    co_return ToolOutput::json({{"layer_id", added->id.toString()}});
}

Task<ToolOutput> updateAdjustmentLayer(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    const auto* current = layer.content.get<LayerContent::Adjustment>();
    if (!current) throw AIError("layer_id is not an adjustment layer");
    // Changes gather in a copy and are stored in one edit at the end, so an error while reading
    // them leaves the layer as it was.
    AdjustmentLayerContent content = *current;
    // Unlike when adding, an unknown kind is ignored and the present one stays. The kind is
    // changed before the settings, so they are applied to content of the new kind.
    if (auto raw = args::readText(arguments, "kind"))
        if (auto kind = parseRawValue<AdjustmentKind>(*raw)) content.kind = *kind;
    content = withSettings(std::move(content), arguments);
    setAdjustmentLayerContent(*editor, layer.id, content);
    co_return ToolOutput::text("Updated.");
}

Task<ToolOutput> addSmartFilter(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    std::optional<SmartFilterKind> kind;
    if (auto raw = args::readText(arguments, "kind")) kind = parseRawValue<SmartFilterKind>(*raw);
    // Groups and adjustment layers are refused along with an unknown kind; the one message names
    // both requirements.
    if (layer.isGroupLayer() || layer.isAdjustmentLayer() || !kind)
        throw AIError("a layer with pixels and a known kind");

    // The filter is complete, id included, before it joins the layer, which lets the answer name
    // it after the append.
    SmartFilter filter = SmartFilter::make(*kind);
    applySmartFilterSettings(filter, readFilterNumbers(arguments, *kind, editor->getCurrentDesign().size));
    appendSmartFilter(*editor, layer.id, filter);
    co_return ToolOutput::json({{"filter_id", filter.id.toString()}});
}

Task<ToolOutput> updateSmartFilter(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    const std::optional<Uuid> filterID = ToolArguments::readUUID(args::find(arguments, "filter_id"));
    const auto has = [&](const SmartFilter& f) { return f.id == filterID; };
    // Without a filter list this is an empty iterator that must be neither compared nor
    // dereferenced; the check below tests the list first and stops there.
    const auto found = layer.filters ? std::find_if(layer.filters->begin(), layer.filters->end(), has)
                                     : std::vector<SmartFilter>::const_iterator();
    if (!filterID || !layer.filters || found == layer.filters->end())
        throw AIError("unknown filter_id");

    // An absent flag differs from true, so only an explicit true deletes; any other arguments are
    // then ignored.
    if (args::readFlag(arguments, "delete") == true) {
        deleteSmartFilter(*editor, layer.id, *filterID);
        co_return ToolOutput::text("Deleted.");
    }
    // The bounds come from the stored filter's kind, since an update can't change the kind.
    SmartFilterSettings settings =
        readFilterNumbers(arguments, found->kind, editor->getCurrentDesign().size);
    settings.enabled = args::readFlag(arguments, "enabled");
    changeSmartFilter(*editor, layer.id, *filterID, settings);
    co_return ToolOutput::text("Updated.");
}

}  // namespace pelmora::PhotoshopTools
