#pragma once
// The effects drawn with a layer: eight layer styles that paint around or over its shape and
// two colour effects that change its own pixels. A present effect is on, an absent one off.
// Numbers are stored as given; the editor's slider ranges do not clamp them.

#include <optional>
#include <string_view>
#include <vector>

#include "model/BlendMode.h"
#include "model/Fill.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"

namespace pelmora {

// Where an outline lies relative to the shape's edge.
enum class StrokePosition { outside, center, inside };

PELMORA_ENUM_NAMES(StrokePosition, outside, center, inside)

// Drop shadow, cast outside the layer's shape.
struct ShadowEffect {
    RGBA color;
    double blur = 0;
    double offsetX = 0;
    double offsetY = 0;
    bool operator==(const ShadowEffect&) const = default;
};
PELMORA_RECORD(ShadowEffect)

struct OutlineEffect {
    RGBA color;
    double width = 0;
    std::optional<StrokePosition> position;  // absent: outside

    StrokePosition getResolvedPosition() const {
        return position.value_or(StrokePosition::outside);
    }
    bool operator==(const OutlineEffect&) const = default;
};
PELMORA_RECORD(OutlineEffect)

// Outer glow.
struct GlowEffect {
    RGBA color;
    double radius = 0;
    double intensity = 0;
    bool operator==(const GlowEffect&) const = default;
};
PELMORA_RECORD(GlowEffect)

// Maps the darkest tones onto `dark` and the lightest onto `light`.
struct DuotoneEffect {
    RGBA dark;
    RGBA light;
    bool operator==(const DuotoneEffect&) const = default;
};
PELMORA_RECORD(DuotoneEffect)

// Removes a key colour, e.g. a green screen.
struct ChromaKeyEffect {
    RGBA color;
    double strength = 0;
    double softness = 0;
    double spill = 0;
    bool operator==(const ChromaKeyEffect&) const = default;
};
PELMORA_RECORD(ChromaKeyEffect)

// Shadow cast inside the layer's shape.
struct InnerShadowEffect {
    RGBA color;
    double blur = 0;
    double offsetX = 0;
    double offsetY = 0;
    bool operator==(const InnerShadowEffect&) const = default;
};
PELMORA_RECORD(InnerShadowEffect)

struct InnerGlowEffect {
    RGBA color;
    double size = 0;
    double intensity = 0;
    bool operator==(const InnerGlowEffect&) const = default;
};
PELMORA_RECORD(InnerGlowEffect)

// Paints the layer's shape with one colour.
struct ColorOverlayEffect {
    RGBA color;
    BlendMode blend = BlendMode::normal;
    double opacity = 0;
    bool operator==(const ColorOverlayEffect&) const = default;
};
PELMORA_RECORD(ColorOverlayEffect)

// Paints the layer's shape with a linear gradient.
struct GradientOverlayEffect {
    // #7C3AED at 0 to #22D3EE at 1.
    static std::vector<GradientStop> defaultStops();
    // What the editor turns on and the agent's layer-style tool starts from.
    static GradientOverlayEffect makeDefault();

    std::vector<GradientStop> stops = defaultStops();
    double angle = 0;  // degrees
    BlendMode blend = BlendMode::normal;
    double opacity = 0;
    bool operator==(const GradientOverlayEffect&) const = default;
};
PELMORA_RECORD(GradientOverlayEffect)

// Bevel and emboss.
struct BevelEffect {
    double size = 0;
    double depth = 0;
    double angle = 0;  // of the light, degrees
    RGBA highlight;
    RGBA shadow;
    bool emboss = false;  // false: an inner bevel
    bool operator==(const BevelEffect&) const = default;
};
PELMORA_RECORD(BevelEffect)

struct Effects {
    std::optional<ShadowEffect> shadow;
    std::optional<OutlineEffect> outline;
    std::optional<GlowEffect> glow;
    std::optional<DuotoneEffect> duotone;
    std::optional<ChromaKeyEffect> chromaKey;
    std::optional<InnerShadowEffect> innerShadow;
    std::optional<InnerGlowEffect> innerGlow;
    std::optional<ColorOverlayEffect> colorOverlay;
    std::optional<GradientOverlayEffect> gradientOverlay;
    std::optional<BevelEffect> bevel;

    // Any of the eight layer styles; duotone and chroma key change pixels, not the style.
    bool hasAnyEffect() const;
    // No effect at all, colour effects included.
    bool isEmpty() const;

    bool operator==(const Effects&) const = default;
};
PELMORA_RECORD(Effects)

// The members of `Effects`, in their order; raw values are the member names (the JSON keys).
enum class EffectKind {
    shadow,
    outline,
    glow,
    duotone,
    chromaKey,
    innerShadow,
    innerGlow,
    colorOverlay,
    gradientOverlay,
    bevel,
};

PELMORA_ENUM_NAMES(EffectKind, shadow, outline, glow, duotone, chromaKey, innerShadow, innerGlow,
                   colorOverlay, gradientOverlay, bevel)

// The effect's name in the effects editor.
std::string_view getTitle(EffectKind kind);

}  // namespace pelmora
