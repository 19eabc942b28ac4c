#pragma once
// The changes the effects editor hands to LayerEditing: a layer's look, its ten effects and its
// corner rounding. Each sets exactly one member of the layer it is applied to; a change of a
// field of an effect leaves a layer without that effect as it is, so a change reaching several
// layers touches only those that have the effect.

#include <string>
#include <optional>

#include "editor/LayerEditing.h"
#include "model/BlendMode.h"
#include "model/Effects.h"
#include "model/RGBA.h"

namespace pelmora {

// The plain numbers of the effects the sliders write as they are.
enum class EffectValue {
    shadowBlur,
    shadowOffsetX,
    shadowOffsetY,
    outlineWidth,
    innerShadowBlur,
    innerShadowOffsetX,
    innerShadowOffsetY,
    innerGlowSize,
    innerGlowIntensity,
    colorOverlayOpacity,
    gradientOverlayAngle,
    gradientOverlayOpacity,
    bevelSize,
    bevelDepth,
    bevelAngle,
    glowRadius,
    glowIntensity,
    chromaKeyStrength,
    chromaKeySoftness,
    chromaKeySpill,
};

// The colours of the effects the wells write.
enum class EffectColor {
    shadow,
    outline,
    innerShadow,
    innerGlow,
    colorOverlay,
    gradientFirst,  // the first stop of the gradient overlay
    gradientLast,   // its last stop
    bevelHighlight,
    bevelShadow,
    glow,
    chromaKey,
    duotoneDark,
    duotoneLight,
};

namespace EffectChanges {

// The effect each colour and value belongs to.
EffectKind kindOf(EffectValue value);
EffectKind kindOf(EffectColor color);
// Whether a layer has the effect (a present record).
bool has(const Effects& effects, EffectKind kind);
// The value or colour as stored; none when the layer lacks its effect (or the gradient has no
// stops).
std::optional<double> read(const Effects& effects, EffectValue value);
std::optional<RGBA> read(const Effects& effects, EffectColor color);

// The settings an effect starts from when it is switched on.
Effects withDefault(Effects effects, EffectKind kind);
// On: the effect's defaults, replacing what it had; off: the effect removed.
LayerEditing::Change setEnabled(EffectKind kind, bool on);
LayerEditing::Change setValue(EffectValue value, double v);
LayerEditing::Change setColor(EffectColor color, RGBA rgba);
// Outside is stored as an absent position.
LayerEditing::Change setOutlinePosition(StrokePosition position);
// The blend of the colour overlay, or of the gradient overlay.
LayerEditing::Change setOverlayBlend(bool gradient, BlendMode blend);
LayerEditing::Change setBevelEmboss(bool emboss);

// The look: an empty id removes it; another id keeps the intensity the layer had, or 1.
LayerEditing::Change setLook(std::string id);
// The filter strip's tap: the look at full strength; an empty id removes it.
LayerEditing::Change setLookAtFullStrength(std::string id);
// The look's strength, on a layer that has a look.
LayerEditing::Change setLookIntensity(double intensity);
LayerEditing::Change setCornerRadius(double radius);

// The two key colours the chroma key's chips set: RGB (0, 177, 64) and (0, 71, 187) / 255.
inline const RGBA greenKey{0, 177.0 / 255, 64.0 / 255, 1};
inline const RGBA blueKey{0, 71.0 / 255, 187.0 / 255, 1};

}  // namespace EffectChanges

}  // namespace pelmora
