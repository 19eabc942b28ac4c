// The eight layer styles of a layer-style dialog, switched on with their settings or off.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerStyles.h"

namespace pelmora::PhotoshopTools {

namespace {

// The style of a dialog's name; none for another name.
std::optional<LayerStyle> parseStyle(std::string_view name) {
    static constexpr std::pair<std::string_view, LayerStyle> names[] = {
        {"drop_shadow", LayerStyle::dropShadow},   {"outer_glow", LayerStyle::outerGlow},
        {"stroke", LayerStyle::stroke},            {"inner_shadow", LayerStyle::innerShadow},
        {"inner_glow", LayerStyle::innerGlow},     {"color_overlay", LayerStyle::colorOverlay},
        {"gradient_overlay", LayerStyle::gradientOverlay}, {"bevel", LayerStyle::bevel},
    };
    for (const auto& [text, style] : names)
        if (text == name) return style;
    return std::nullopt;
}

// The values of one call, read before the edit; sizes and offsets bounded.
LayerStyleChange readLayerStyle(const Json& arguments, const Size& page) {
    LayerStyleChange v;
    v.style = parseStyle(args::readText(arguments, "style").value_or(""));
    v.remove = args::readFlag(arguments, "remove") == true;
    if (auto hex = args::readText(arguments, "color")) v.color = RGBA::parseHex(*hex);
    if (auto n = args::readDouble(arguments, "size")) v.size = boundStyleSize(*n, page);
    if (auto n = args::readDouble(arguments, "x")) v.x = boundOffset(*n, page);
    if (auto n = args::readDouble(arguments, "y")) v.y = boundOffset(*n, page);
    v.opacity = args::readDouble(arguments, "opacity");
    if (auto n = args::readDouble(arguments, "angle")) v.angle = boundDegrees(*n);
    v.depth = args::readDouble(arguments, "depth");
    if (auto raw = args::readText(arguments, "blend")) v.blend = parseRawValue<BlendMode>(*raw);
    if (auto raw = args::readText(arguments, "position"))
        v.position = parseRawValue<StrokePosition>(*raw);
    v.emboss = args::readFlag(arguments, "emboss");
    // Any value but a list of strings counts as no colours.
    v.stops = evenStops(readColors(arguments, "colors").value_or(std::vector<RGBA>{}));
    return v;
}

}  // namespace

Task<ToolOutput> setLayerStyle(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    const LayerStyleChange change = readLayerStyle(arguments, editor->getCurrentDesign().size);
    // An unknown style changes nothing but is still one entry, as any call of the dialog.
    changeLayerStyle(*editor, layer.id, change);
    co_return ToolOutput::text(change.remove ? "Removed." : "Styled.");
}

}  // namespace pelmora::PhotoshopTools
