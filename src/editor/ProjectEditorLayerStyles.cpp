/*
 * Switches one layer style on, changes it or removes it, as a LayerStyleChange asks. Each case of
 * the switch names the effect member, its starting settings and the values that style reads, and
 * turnOn does the shared work. Values a style has no use for are ignored. The editor function
 * applies the result to the layer's effects through updateLayer.
 */
#include "editor/ProjectEditorLayerStyles.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

// An absent value keeps what the target holds, which is how settings the change does not mention
// survive.
template <class T>
void setIf(const std::optional<T>& value, T& target) {
    if (value) target = *value;
}

// Turns the style member on, from its current value or the starting one, changed by `edit`.
template <class Effect, class Edit>
void turnOn(std::optional<Effect>& member, const LayerStyleChange& v, Effect start, Edit edit) {
    // Removal wins over any values in the same change, and `edit` is not run. Removing a style
    // that is already off leaves it off.
    if (v.remove) {
        member.reset();
        return;
    }
    // The starting settings count only when the style is off. A shadow with blur 40 that is given
    // just x = 5 keeps its blur of 40; without a shadow, the same change starts from the settings
    // the case passes in.
    Effect effect = member.value_or(std::move(start));
    edit(effect);
    member = std::move(effect);
}

}  // namespace

void applyLayerStyle(Effects& e, const LayerStyleChange& v) {
    if (!v.style) return;
    // There is no default case, so a style added to the enum does nothing here until it gets a
    // case of its own.
    switch (*v.style) {
        case LayerStyle::dropShadow:
            turnOn(e.shadow, v, ShadowEffect{{0, 0, 0, 0.55}, 24, 0, 12}, [&](ShadowEffect& s) {
                setIf(v.color, s.color);
                setIf(v.size, s.blur);
                setIf(v.x, s.offsetX);
                setIf(v.y, s.offsetY);
            });
            break;
        case LayerStyle::outerGlow:
            turnOn(e.glow, v, GlowEffect{{96.0 / 255, 165.0 / 255, 250.0 / 255, 1}, 30, 0.9},
                   [&](GlowEffect& g) {
                       setIf(v.color, g.color);
                       // The shared values land in members with other names: for both glows
                       // `opacity` sets the intensity, and `size` is the radius here but the blur
                       // for shadows and the width for a stroke.
                       setIf(v.size, g.radius);
                       setIf(v.opacity, g.intensity);
                   });
            break;
        case LayerStyle::stroke:
            turnOn(e.outline, v, OutlineEffect{{1, 1, 1, 1}, 8, std::nullopt}, [&](OutlineEffect& o) {
                setIf(v.color, o.color);
                setIf(v.size, o.width);
                // Outside is the default and is stored as absent.
                if (v.position == StrokePosition::outside)
                    o.position.reset();
                else if (v.position)
                    o.position = v.position;
            });
            break;
        case LayerStyle::innerShadow:
            turnOn(e.innerShadow, v, InnerShadowEffect{{0, 0, 0, 0.6}, 14, 6, 8},
                   [&](InnerShadowEffect& s) {
                       setIf(v.color, s.color);
                       setIf(v.size, s.blur);
                       setIf(v.x, s.offsetX);
                       setIf(v.y, s.offsetY);
                   });
            break;
        case LayerStyle::innerGlow:
            turnOn(e.innerGlow, v, InnerGlowEffect{{1, 246.0 / 255, 200.0 / 255, 1}, 24, 0.8},
                   [&](InnerGlowEffect& g) {
                       setIf(v.color, g.color);
                       setIf(v.size, g.size);
                       setIf(v.opacity, g.intensity);
                   });
            break;
        case LayerStyle::colorOverlay:
            turnOn(e.colorOverlay, v,
                   ColorOverlayEffect{{239.0 / 255, 68.0 / 255, 68.0 / 255, 1}, BlendMode::normal, 1},
                   [&](ColorOverlayEffect& c) {
                       setIf(v.color, c.color);
                       setIf(v.blend, c.blend);
                       setIf(v.opacity, c.opacity);
                   });
            break;
        case LayerStyle::gradientOverlay:
            turnOn(e.gradientOverlay, v, GradientOverlayEffect::makeDefault(),
                   [&](GradientOverlayEffect& g) {
                       // The given stops replace the whole list; they are not merged with the old
                       // ones.
                       setIf(v.stops, g.stops);
                       setIf(v.angle, g.angle);
                       setIf(v.blend, g.blend);
                       setIf(v.opacity, g.opacity);
                   });
            break;
        case LayerStyle::bevel:
            // Only these four values are read for a bevel. A colour or opacity in the change has
            // no effect, and the two colours stay as they are.
            turnOn(e.bevel, v, BevelEffect{12, 1, 120, {1, 1, 1, 0.75}, {0, 0, 0, 0.6}, false},
                   [&](BevelEffect& b) {
                       setIf(v.size, b.size);
                       setIf(v.depth, b.depth);
                       setIf(v.angle, b.angle);
                       setIf(v.emboss, b.emboss);
                   });
            break;
    }
}

void changeLayerStyle(ProjectEditor& editor, const Uuid& layerID, const LayerStyleChange& change) {
    editor.updateLayer(layerID, "Layer style",
                       [&](Layer& layer) { applyLayerStyle(layer.effects, change); });
}

}  // namespace pelmora
