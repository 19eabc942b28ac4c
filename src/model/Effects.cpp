/*
 * Sorts a layer's effects into styles and pixel changes, names them for the editor and supplies
 * the starting gradient overlay. hasAnyEffect covers the styles and pixelEffectsOnly keeps the
 * other two, while isEmpty needs both groups to be absent.
 */
#include "model/Effects.h"

#include "model/Json.h"
#include "model/PixelEffects.h"

#include <array>

namespace pelmora {

std::vector<GradientStop> GradientOverlayEffect::defaultStops() {
    return {{RGBA::fromHexValue(0x7C3AED), 0}, {RGBA::fromHexValue(0x22D3EE), 1}};
}

GradientOverlayEffect GradientOverlayEffect::makeDefault() {
    // Filled by position in the order of declaration: angle 90, opacity 1. A default-constructed
    // overlay has the same stops but angle 0 and opacity 0.
    return {defaultStops(), 90, BlendMode::normal, 1};
}

bool Effects::hasAnyEffect() const {
    // Only presence counts: an outline of width 0 still makes this true.
    return shadow || outline || glow || innerShadow || innerGlow || colorOverlay ||
           gradientOverlay || bevel;
}

Effects pixelEffectsOnly(const Effects& effects) {
    // Starts empty and copies by name, so a style added to Effects stays out by itself, but a new
    // pixel effect must be copied here.
    Effects kept;
    kept.duotone = effects.duotone;
    kept.chromaKey = effects.chromaKey;
    return kept;
}

bool Effects::isEmpty() const {
    return !duotone && !chromaKey && !hasAnyEffect();
}

std::string_view getTitle(EffectKind kind) {
    static constexpr std::array<std::string_view, 10> titles{"Drop shadow",
                                                             "Outline",
                                                             "Glow",
                                                             "Duotone",
                                                             "Chroma key (green screen)",
                                                             "Inner shadow",
                                                             "Inner glow",
                                                             "Color overlay",
                                                             "Gradient overlay",
                                                             "Bevel & emboss"};
    // Compares counts only; two swapped titles would still compile. The order must match
    // EffectKind, where duotone is 3.
    static_assert(titles.size() == EnumNames<EffectKind>::values.size());
    // A value outside the enum, such as 10, throws std::out_of_range.
    return titles.at(static_cast<std::size_t>(kind));
}

PELMORA_DEFINE_RECORD(ShadowEffect, color, blur, offsetX, offsetY)
PELMORA_DEFINE_RECORD(OutlineEffect, color, width, position)
PELMORA_DEFINE_RECORD(GlowEffect, color, radius, intensity)
PELMORA_DEFINE_RECORD(DuotoneEffect, dark, light)
PELMORA_DEFINE_RECORD(ChromaKeyEffect, color, strength, softness, spill)
PELMORA_DEFINE_RECORD(InnerShadowEffect, color, blur, offsetX, offsetY)
PELMORA_DEFINE_RECORD(InnerGlowEffect, color, size, intensity)
PELMORA_DEFINE_RECORD(ColorOverlayEffect, color, blend, opacity)
PELMORA_DEFINE_RECORD(GradientOverlayEffect, stops, angle, blend, opacity)
PELMORA_DEFINE_RECORD(BevelEffect, size, depth, angle, highlight, shadow, emboss)
PELMORA_DEFINE_RECORD(Effects, shadow, outline, glow, duotone, chromaKey, innerShadow, innerGlow,
                      colorOverlay, gradientOverlay, bevel)

}  // namespace pelmora
