// The eight layer styles of a layer-style dialog, switched on with their settings or off.

#include <memory>

#include "agent/AgentTools.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/ProjectEditor.h"

namespace pelmora::PhotoshopTools {

namespace {

// The values of one call, read before the edit; sizes and offsets bounded.
struct StyleValues {
    bool remove = false;
    std::optional<RGBA> color;
    std::optional<double> size, x, y, opacity, angle, depth;
    std::optional<BlendMode> blend;
    std::optional<std::string> position;
    std::optional<std::vector<RGBA>> colors;
    std::optional<bool> emboss;

    static StyleValues read(const Json& arguments, const Size& page) {
        StyleValues v;
        v.remove = args::readFlag(arguments, "remove") == true;
        if (auto hex = args::readText(arguments, "color")) v.color = RGBA::parseHex(*hex);
        if (auto n = args::readDouble(arguments, "size")) v.size = boundStyleSize(*n, page);
        if (auto n = args::readDouble(arguments, "x")) v.x = boundOffset(*n, page);
        if (auto n = args::readDouble(arguments, "y")) v.y = boundOffset(*n, page);
        v.opacity = args::readDouble(arguments, "opacity");
        if (auto n = args::readDouble(arguments, "angle")) v.angle = boundDegrees(*n);
        v.depth = args::readDouble(arguments, "depth");
        if (auto raw = args::readText(arguments, "blend")) v.blend = parseRawValue<BlendMode>(*raw);
        v.position = args::readText(arguments, "position");
        v.emboss = args::readFlag(arguments, "emboss");
        // Any value but a list of strings counts as no colours.
        v.colors = readColors(arguments, "colors").value_or(std::vector<RGBA>{});
        return v;
    }
};

template <class T>
void setIf(const std::optional<T>& value, T& target) {
    if (value) target = *value;
}

// Turns the style member on, from its current value or the starting one, changed by `edit`.
template <class Effect, class Edit>
void turnOn(std::optional<Effect>& member, const StyleValues& v, Effect start, Edit edit) {
    if (v.remove) {
        member.reset();
        return;
    }
    Effect effect = member.value_or(std::move(start));
    edit(effect);
    member = std::move(effect);
}

void applyStyle(std::string_view style, const StyleValues& v, Effects& e) {
    if (style == "drop_shadow") {
        turnOn(e.shadow, v, ShadowEffect{{0, 0, 0, 0.55}, 24, 0, 12}, [&](ShadowEffect& s) {
            setIf(v.color, s.color);
            setIf(v.size, s.blur);
            setIf(v.x, s.offsetX);
            setIf(v.y, s.offsetY);
        });
    } else if (style == "outer_glow") {
        turnOn(e.glow, v, GlowEffect{{96.0 / 255, 165.0 / 255, 250.0 / 255, 1}, 30, 0.9},
               [&](GlowEffect& g) {
                   setIf(v.color, g.color);
                   setIf(v.size, g.radius);
                   setIf(v.opacity, g.intensity);
               });
    } else if (style == "stroke") {
        turnOn(e.outline, v, OutlineEffect{{1, 1, 1, 1}, 8, std::nullopt}, [&](OutlineEffect& o) {
            setIf(v.color, o.color);
            setIf(v.size, o.width);
            const std::optional<StrokePosition> position =
                v.position ? parseRawValue<StrokePosition>(*v.position) : std::nullopt;
            // Outside is the default and is stored as absent.
            if (position == StrokePosition::outside)
                o.position.reset();
            else if (position)
                o.position = position;
        });
    } else if (style == "inner_shadow") {
        turnOn(e.innerShadow, v, InnerShadowEffect{{0, 0, 0, 0.6}, 14, 6, 8},
               [&](InnerShadowEffect& s) {
                   setIf(v.color, s.color);
                   setIf(v.size, s.blur);
                   setIf(v.x, s.offsetX);
                   setIf(v.y, s.offsetY);
               });
    } else if (style == "inner_glow") {
        turnOn(e.innerGlow, v, InnerGlowEffect{{1, 246.0 / 255, 200.0 / 255, 1}, 24, 0.8},
               [&](InnerGlowEffect& g) {
                   setIf(v.color, g.color);
                   setIf(v.size, g.size);
                   setIf(v.opacity, g.intensity);
               });
    } else if (style == "color_overlay") {
        turnOn(e.colorOverlay, v,
               ColorOverlayEffect{{239.0 / 255, 68.0 / 255, 68.0 / 255, 1}, BlendMode::normal, 1},
               [&](ColorOverlayEffect& c) {
                   setIf(v.color, c.color);
                   setIf(v.blend, c.blend);
                   setIf(v.opacity, c.opacity);
               });
    } else if (style == "gradient_overlay") {
        turnOn(e.gradientOverlay, v, GradientOverlayEffect::makeDefault(),
               [&](GradientOverlayEffect& g) {
                   if (auto stops = evenStops(*v.colors)) g.stops = std::move(*stops);
                   setIf(v.angle, g.angle);
                   setIf(v.blend, g.blend);
                   setIf(v.opacity, g.opacity);
               });
    } else if (style == "bevel") {
        turnOn(e.bevel, v, BevelEffect{12, 1, 120, {1, 1, 1, 0.75}, {0, 0, 0, 0.6}, false},
               [&](BevelEffect& b) {
                   setIf(v.size, b.size);
                   setIf(v.depth, b.depth);
                   setIf(v.angle, b.angle);
                   setIf(v.emboss, b.emboss);
               });
    }
}

}  // namespace

Task<ToolOutput> setLayerStyle(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    const StyleValues values = StyleValues::read(arguments, editor->getCurrentDesign().size);
    // An unknown style changes nothing but is still one entry, as any call of the dialog.
    const std::string style = args::readText(arguments, "style").value_or("");
    editor->updateLayer(layer.id, "Layer style",
                        [&](Layer& l) { applyStyle(style, values, l.effects); });
    co_return ToolOutput::text(values.remove ? "Removed." : "Styled.");
}

}  // namespace pelmora::PhotoshopTools
