#include "agent/families/PhotoshopTools.h"

#include <map>
#include <string_view>

#include "agent/families/PhotoshopToolSupport.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::PhotoshopTools {

namespace {

const std::map<std::string_view, AgentTool::Run>& builtRuns() {
    static const std::map<std::string_view, AgentTool::Run> runs{
        {"get_layer_tree", getLayerTree},
        {"group_layers", groupLayers},
        {"ungroup", ungroup},
        {"set_layer", setLayer},
        {"move_layer", moveLayer},
        {"add_adjustment_layer", addAdjustmentLayer},
        {"update_adjustment_layer", updateAdjustmentLayer},
        {"add_smart_filter", addSmartFilter},
        {"update_smart_filter", updateSmartFilter},
        {"set_layer_style", setLayerStyle},
    };
    return runs;
}

}  // namespace

std::vector<AgentTool> makeTools() {
    std::vector<AgentTool> tools;
    for (const AgentTools::ToolSchema& schema : toolSchemas()) {
        auto run = builtRuns().find(schema.name);
        if (run == builtRuns().end()) continue;
        tools.push_back(AgentTool{.name = schema.name,
                                  .description = schema.description,
                                  .properties = schema.properties,
                                  .required = schema.required,
                                  .run = run->second});
    }
    return tools;
}

Layer findLayer(const ProjectEditor& editor, const Json* value) {
    if (const std::optional<Uuid> id = ToolArguments::readUUID(value))
        if (std::optional<Layer> layer = editor.getCurrentDesign().findLayer(*id)) return *layer;
    throw AIError(std::string(unknownLayerMessage));
}

std::set<Uuid> uuidListArgument(const Json& arguments, std::string_view key) {
    std::set<Uuid> ids;
    const Json* list = ToolArguments::readArray(argument(arguments, key));
    if (!list) return ids;
    for (const Json& element : *list)
        if (!element.is_string()) return {};
    for (const Json& element : *list)
        if (std::optional<Uuid> id = ToolArguments::readUUID(&element)) ids.insert(*id);
    return ids;
}

std::optional<std::vector<RGBA>> readColors(const Json* value) {
    const Json* list = ToolArguments::readArray(value);
    if (!list) return std::nullopt;
    std::vector<RGBA> colors;
    for (const Json& element : *list) {
        if (!element.is_string()) return std::nullopt;
        if (auto color = RGBA::parseHex(element.get_ref<const std::string&>()))
            colors.push_back(*color);
    }
    return colors;
}

std::optional<std::vector<GradientStop>> evenStops(const std::vector<RGBA>& colors) {
    if (colors.size() < 2) return std::nullopt;
    std::vector<GradientStop> stops;
    const double last = static_cast<double>(colors.size() - 1);
    for (std::size_t i = 0; i < colors.size(); ++i)
        stops.push_back(GradientStop{colors[i], static_cast<double>(i) / last});
    return stops;
}

std::string firstID(const std::set<Uuid>& ids) {
    return ids.empty() ? std::string() : ids.begin()->toString();
}

}  // namespace pelmora::PhotoshopTools
