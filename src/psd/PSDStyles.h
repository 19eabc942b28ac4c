#pragma once
// Layer styles: a Photoshop layer's effects read into the model's Effects, with the names of
// what cannot be shown.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/BlendMode.h"
#include "model/Effects.h"
#include "psd/PSDAdjustments.h"

namespace pelmora::PSDStyles {

// A gradient ramp while it is read: stops sorted by location (stable).
struct Ramp {
    struct Stop {
        double location = 0;
        double midpoint = 50;        // percent: where the even mix with the next stop lies
        std::vector<double> value;   // r, g, b (colour ramp) or the opacity (transparency ramp)
    };
    std::vector<Stop> stops;
};

struct EffectKind {
    std::string_view key;
    std::string_view listKey;  // empty: none
    std::string_view displayName;
};
// The ten effect kinds in the order they are read.
const std::vector<EffectKind>& effectKinds();

// The effects of a layer's blocks ("lmfx", else "lfx2", else legacy "lrFX") with the names of
// what cannot be brought over; none without an effects block or when it cannot be read.
// Never throws.
std::optional<std::pair<Effects, std::vector<std::string>>> decodeEffects(const PSDBlocks& extra,
                                                                          double globalAngle);

// Descriptor blend values ("BlnM") to and from blend modes.
BlendMode blendMode(std::string_view value);
std::string_view blendKey(BlendMode mode);
// The angle in 0...360 rounded to 9 decimals; 0 when not finite.
double normalizeAngle(double degrees);
// The angle moved into (-180, 180] after normalizeAngle.
double signedAngle(double degrees);

// The body of an "lfx2" block for the layer styles of `effects`, lengths times `scale` (not a
// positive finite number: 1); none without any of the eight styles. Never fails.
std::optional<PSDBytes> encodeEffects(const Effects& effects, double scale);
// The "Grdn" object of a gradient overlay's stops.
PSDObject encodeGradient(const std::vector<GradientStop>& stops);

// The stops of the gradient object under "Grad"; none for a noise gradient or no colour stop.
std::optional<std::vector<GradientStop>> readGradient(const PSDObject& gradient);

}  // namespace pelmora::PSDStyles
