/*
 * Builds the small functions that change a layer's effects, look or corner radius, and reads the
 * effects' current settings. Each setter only captures its arguments by value and returns a
 * function; no layer is touched until that function is applied, and it can be applied to several
 * layers in turn. Numbers and colours are found through `effectField` and `effectColour`, which
 * the setters and `read` share, so both agree on where a setting is stored and when it is missing.
 * An effect is present when its optional member holds a record, and `withDefault` supplies the
 * record when one is switched on.
 */
#include "editor/EffectChanges.h"

#include <utility>

namespace pelmora {

namespace EffectChanges {

namespace {

// Scales the colour channels from 0..255 to 0..1, while `a` is already 0..1 and is passed on
// undivided. For example (239, 68, 68) becomes about (0.937, 0.267, 0.267, 1).
RGBA rgb255(double r, double g, double b, double a = 1) { return {r / 255, g / 255, b / 255, a}; }

// The stored number a value names, or null when the layer lacks its effect.
double* effectField(Effects& e, EffectValue value) {
    // The pointer leads into `e` itself, so it holds only while `e` lives and the effect stays
    // present. Use it at once, as `setValue` and `read` do. A new `EffectValue` case needs an
    // entry both here and in `kindOf`.
    switch (value) {
        case EffectValue::shadowBlur: return e.shadow ? &e.shadow->blur : nullptr;
        case EffectValue::shadowOffsetX: return e.shadow ? &e.shadow->offsetX : nullptr;
        case EffectValue::shadowOffsetY: return e.shadow ? &e.shadow->offsetY : nullptr;
        case EffectValue::outlineWidth: return e.outline ? &e.outline->width : nullptr;
        case EffectValue::innerShadowBlur: return e.innerShadow ? &e.innerShadow->blur : nullptr;
        case EffectValue::innerShadowOffsetX: return e.innerShadow ? &e.innerShadow->offsetX : nullptr;
        case EffectValue::innerShadowOffsetY: return e.innerShadow ? &e.innerShadow->offsetY : nullptr;
        case EffectValue::innerGlowSize: return e.innerGlow ? &e.innerGlow->size : nullptr;
        case EffectValue::innerGlowIntensity: return e.innerGlow ? &e.innerGlow->intensity : nullptr;
        case EffectValue::colorOverlayOpacity: return e.colorOverlay ? &e.colorOverlay->opacity : nullptr;
        case EffectValue::gradientOverlayAngle: return e.gradientOverlay ? &e.gradientOverlay->angle : nullptr;
        case EffectValue::gradientOverlayOpacity:
            return e.gradientOverlay ? &e.gradientOverlay->opacity : nullptr;
        case EffectValue::bevelSize: return e.bevel ? &e.bevel->size : nullptr;
        case EffectValue::bevelDepth: return e.bevel ? &e.bevel->depth : nullptr;
        case EffectValue::bevelAngle: return e.bevel ? &e.bevel->angle : nullptr;
        case EffectValue::glowRadius: return e.glow ? &e.glow->radius : nullptr;
        case EffectValue::glowIntensity: return e.glow ? &e.glow->intensity : nullptr;
        case EffectValue::chromaKeyStrength: return e.chromaKey ? &e.chromaKey->strength : nullptr;
        case EffectValue::chromaKeySoftness: return e.chromaKey ? &e.chromaKey->softness : nullptr;
        case EffectValue::chromaKeySpill: return e.chromaKey ? &e.chromaKey->spill : nullptr;
    }
    // Reached only by a number that is none of the listed cases; callers then treat it like a
    // missing effect.
    return nullptr;
}

// Works like `effectField`, for colours. The result is also null for a gradient overlay without
// stops, since front() and back() need at least one element.
RGBA* effectColour(Effects& e, EffectColor color) {
    switch (color) {
        case EffectColor::shadow: return e.shadow ? &e.shadow->color : nullptr;
        case EffectColor::outline: return e.outline ? &e.outline->color : nullptr;
        case EffectColor::innerShadow: return e.innerShadow ? &e.innerShadow->color : nullptr;
        case EffectColor::innerGlow: return e.innerGlow ? &e.innerGlow->color : nullptr;
        case EffectColor::colorOverlay: return e.colorOverlay ? &e.colorOverlay->color : nullptr;
        // First and last go by the stored order of the stops. With a single stop both cases name
        // the same colour, so writing either one changes both.
        case EffectColor::gradientFirst:
            return e.gradientOverlay && !e.gradientOverlay->stops.empty()
                       ? &e.gradientOverlay->stops.front().color
                       : nullptr;
        case EffectColor::gradientLast:
            return e.gradientOverlay && !e.gradientOverlay->stops.empty()
                       ? &e.gradientOverlay->stops.back().color
                       : nullptr;
        case EffectColor::bevelHighlight: return e.bevel ? &e.bevel->highlight : nullptr;
        case EffectColor::bevelShadow: return e.bevel ? &e.bevel->shadow : nullptr;
        case EffectColor::glow: return e.glow ? &e.glow->color : nullptr;
        case EffectColor::chromaKey: return e.chromaKey ? &e.chromaKey->color : nullptr;
        case EffectColor::duotoneDark: return e.duotone ? &e.duotone->dark : nullptr;
        case EffectColor::duotoneLight: return e.duotone ? &e.duotone->light : nullptr;
    }
    return nullptr;
}

}  // namespace

// Has to agree with `effectField`: `read` finds a number exactly when `has` is true for the kind
// returned here. For example `bevelAngle` gives `bevel`, and both depend on `e.bevel`.
EffectKind kindOf(EffectValue value) {
    switch (value) {
        case EffectValue::shadowBlur:
        case EffectValue::shadowOffsetX:
        case EffectValue::shadowOffsetY: return EffectKind::shadow;
        case EffectValue::outlineWidth: return EffectKind::outline;
        case EffectValue::innerShadowBlur:
        case EffectValue::innerShadowOffsetX:
        case EffectValue::innerShadowOffsetY: return EffectKind::innerShadow;
        case EffectValue::innerGlowSize:
        case EffectValue::innerGlowIntensity: return EffectKind::innerGlow;
        case EffectValue::colorOverlayOpacity: return EffectKind::colorOverlay;
        case EffectValue::gradientOverlayAngle:
        case EffectValue::gradientOverlayOpacity: return EffectKind::gradientOverlay;
        case EffectValue::bevelSize:
        case EffectValue::bevelDepth:
        case EffectValue::bevelAngle: return EffectKind::bevel;
        case EffectValue::glowRadius:
        case EffectValue::glowIntensity: return EffectKind::glow;
        case EffectValue::chromaKeyStrength:
        case EffectValue::chromaKeySoftness:
        case EffectValue::chromaKeySpill: return EffectKind::chromaKey;
    }
    // Keeps a return on every path; the listed cases have all returned above.
    return EffectKind::shadow;
}

// Pairs with `effectColour` in the same way, with one exception: a gradient overlay without stops
// is present, yet has no colour to read.
EffectKind kindOf(EffectColor color) {
    switch (color) {
        case EffectColor::shadow: return EffectKind::shadow;
        case EffectColor::outline: return EffectKind::outline;
        case EffectColor::innerShadow: return EffectKind::innerShadow;
        case EffectColor::innerGlow: return EffectKind::innerGlow;
        case EffectColor::colorOverlay: return EffectKind::colorOverlay;
        case EffectColor::gradientFirst:
        case EffectColor::gradientLast: return EffectKind::gradientOverlay;
        case EffectColor::bevelHighlight:
        case EffectColor::bevelShadow: return EffectKind::bevel;
        case EffectColor::glow: return EffectKind::glow;
        case EffectColor::chromaKey: return EffectKind::chromaKey;
        case EffectColor::duotoneDark:
        case EffectColor::duotoneLight: return EffectKind::duotone;
    }
    return EffectKind::shadow;
}

// Tests presence only, not whether the effect can be seen: a colour overlay with opacity 0 still
// counts.
bool has(const Effects& e, EffectKind kind) {
    switch (kind) {
        case EffectKind::shadow: return e.shadow.has_value();
        case EffectKind::outline: return e.outline.has_value();
        case EffectKind::glow: return e.glow.has_value();
        case EffectKind::duotone: return e.duotone.has_value();
        case EffectKind::chromaKey: return e.chromaKey.has_value();
        case EffectKind::innerShadow: return e.innerShadow.has_value();
        case EffectKind::innerGlow: return e.innerGlow.has_value();
        case EffectKind::colorOverlay: return e.colorOverlay.has_value();
        case EffectKind::gradientOverlay: return e.gradientOverlay.has_value();
        case EffectKind::bevel: return e.bevel.has_value();
    }
    return false;
}

// `effectField` needs a non-const `Effects`, so it is given a local copy. The number is copied
// into the result before that copy is destroyed; the pointer itself must not be returned.
std::optional<double> read(const Effects& effects, EffectValue value) {
    Effects copy = effects;
    const double* field = effectField(copy, value);
    return field ? std::optional<double>(*field) : std::nullopt;
}

std::optional<RGBA> read(const Effects& effects, EffectColor color) {
    Effects copy = effects;
    const RGBA* field = effectColour(copy, color);
    return field ? std::optional<RGBA>(*field) : std::nullopt;
}

// Takes `e` by value and replaces only the record of `kind`, so the caller's object and the other
// nine effects keep their settings. The initialisers are positional: reordering the members of an
// effect's struct would silently give these numbers other meanings.
Effects withDefault(Effects e, EffectKind kind) {
    switch (kind) {
        case EffectKind::shadow: e.shadow = ShadowEffect{{0, 0, 0, 0.55}, 24, 0, 12}; break;
        // The outline starts without a stored position, which is the form `setOutlinePosition`
        // gives to outside.
        case EffectKind::outline: e.outline = OutlineEffect{{1, 1, 1, 1}, 8, std::nullopt}; break;
        case EffectKind::innerShadow: e.innerShadow = InnerShadowEffect{{0, 0, 0, 0.6}, 14, 6, 8}; break;
        case EffectKind::innerGlow: e.innerGlow = InnerGlowEffect{rgb255(255, 246, 200), 24, 0.8}; break;
        case EffectKind::colorOverlay:
            e.colorOverlay = ColorOverlayEffect{rgb255(239, 68, 68), BlendMode::normal, 1};
            break;
        case EffectKind::gradientOverlay: e.gradientOverlay = GradientOverlayEffect::makeDefault(); break;
        case EffectKind::bevel:
            e.bevel = BevelEffect{12, 1, 120, {1, 1, 1, 0.75}, {0, 0, 0, 0.6}, false};
            break;
        case EffectKind::glow: e.glow = GlowEffect{rgb255(96, 165, 250), 30, 0.9}; break;
        case EffectKind::chromaKey: e.chromaKey = ChromaKeyEffect{greenKey, 0.35, 0.12, 0.6}; break;
        case EffectKind::duotone: e.duotone = DuotoneEffect{rgb255(30, 27, 75), rgb255(56, 189, 248)}; break;
    }
    return e;
}

// Switching off discards the record, so its settings don't come back. An outline recoloured to
// red, switched off and on again is white, the default. Switching off an effect the layer lacks
// does nothing.
LayerEditing::Change setEnabled(EffectKind kind, bool on) {
    return [kind, on](Layer& layer) {
        if (on) {
            // Writes the whole set back, with the other effects carried over through the copy
            // `withDefault` works on.
            layer.effects = withDefault(layer.effects, kind);
            return;
        }
        Effects& e = layer.effects;
        switch (kind) {
            case EffectKind::shadow: e.shadow.reset(); break;
            case EffectKind::outline: e.outline.reset(); break;
            case EffectKind::glow: e.glow.reset(); break;
            case EffectKind::duotone: e.duotone.reset(); break;
            case EffectKind::chromaKey: e.chromaKey.reset(); break;
            case EffectKind::innerShadow: e.innerShadow.reset(); break;
            case EffectKind::innerGlow: e.innerGlow.reset(); break;
            case EffectKind::colorOverlay: e.colorOverlay.reset(); break;
            case EffectKind::gradientOverlay: e.gradientOverlay.reset(); break;
            case EffectKind::bevel: e.bevel.reset(); break;
        }
    };
}

// Stores `v` as given, with no clamping here. The field is looked up anew for each layer, so
// layers without the effect are passed over.
LayerEditing::Change setValue(EffectValue value, double v) {
    return [value, v](Layer& layer) {
        if (double* field = effectField(layer.effects, value)) *field = v;
    };
}

// Replaces the whole colour including its alpha. For the two gradient cases the first or last stop
// gets the new colour and the stops between them stay.
LayerEditing::Change setColor(EffectColor color, RGBA rgba) {
    return [color, rgba](Layer& layer) {
        if (RGBA* field = effectColour(layer.effects, color)) *field = rgba;
    };
}

LayerEditing::Change setOutlinePosition(StrokePosition position) {
    return [position](Layer& layer) {
        if (!layer.effects.outline) return;
        // The explicit optional gives both branches a common type; `std::nullopt` and a bare
        // `StrokePosition` have none.
        layer.effects.outline->position =
            position == StrokePosition::outside ? std::nullopt : std::optional<StrokePosition>(position);
    };
}

LayerEditing::Change setOverlayBlend(bool gradient, BlendMode blend) {
    return [gradient, blend](Layer& layer) {
        // The flag alone picks the overlay. When the gradient overlay is asked for and missing,
        // nothing happens, even if the layer has a colour overlay; the braces keep the `else` tied
        // to this outer test.
        if (gradient) {
            if (layer.effects.gradientOverlay) layer.effects.gradientOverlay->blend = blend;
        } else if (layer.effects.colorOverlay) {
            layer.effects.colorOverlay->blend = blend;
        }
    };
}

LayerEditing::Change setBevelEmboss(bool emboss) {
    return [emboss](Layer& layer) {
        if (layer.effects.bevel) layer.effects.bevel->emboss = emboss;
    };
}

// The id is copied into each layer's preset rather than moved, so the same change can serve
// several layers, each keeping its own intensity.
LayerEditing::Change setLook(std::string id) {
    return [id = std::move(id)](Layer& layer) {
        // Removing the look drops its intensity too, so a look set afterwards starts at 1.
        if (id.empty()) {
            layer.filter.reset();
            return;
        }
        // Must be read before the preset is replaced below. A layer at 0.4 keeps 0.4 under the new
        // look; a layer without a look gets 1.
        const double intensity = layer.filter ? layer.filter->intensity : 1.0;
        layer.filter = FilterPreset{id, intensity};
    };
}

// The preset is built once, here, because it doesn't depend on the layer. With an empty id `look`
// stays empty, and assigning it clears the layer's filter.
LayerEditing::Change setLookAtFullStrength(std::string id) {
    std::optional<FilterPreset> look;
    if (!id.empty()) look = FilterPreset{std::move(id), 1.0};
    return [look = std::move(look)](Layer& layer) { layer.filter = look; };
}

// Doesn't create a look: without one there is no id for the intensity to belong to.
LayerEditing::Change setLookIntensity(double intensity) {
    return [intensity](Layer& layer) {
        if (layer.filter) layer.filter->intensity = intensity;
    };
}

// Has no presence test, unlike the effect setters: every layer the change is applied to gets the
// radius, stored as given.
LayerEditing::Change setCornerRadius(double radius) {
    return [radius](Layer& layer) { layer.cornerRadius = radius; };
}

}  // namespace EffectChanges

}  // namespace pelmora
