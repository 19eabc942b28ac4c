#pragma once
// The tools and brush that paint on a layer's pixels or mask. The editor holds the current
// values; the raster session reads them with every stroke step.

#include "model/JsonRecord.h"
#include "model/RGBA.h"

namespace pelmora {

// The tool that acts on the canvas.
enum class CanvasTool {
    move,
    marquee,
    lasso,
    wand,
    brush,
    eraser,
    maskBrush,
    heal,
    clone,
    tone,
    focus,
    liquify,
    gradient,
    eyedropper,
    hand,
};
PELMORA_ENUM_NAMES(CanvasTool, move, marquee, lasso, wand, brush, eraser, maskBrush, heal, clone,
                   tone, focus, liquify, gradient, eyedropper, hand)

// Modes of the dodge, burn and sponge tool and of the blur, sharpen and smudge tool.
enum class ToneMode { dodge, burn, sponge };
PELMORA_ENUM_NAMES(ToneMode, dodge, burn, sponge)
enum class ToneRange { shadows, midtones, highlights };
PELMORA_ENUM_NAMES(ToneRange, shadows, midtones, highlights)
enum class FocusMode { blur, sharpen, smudge };
PELMORA_ENUM_NAMES(FocusMode, blur, sharpen, smudge)

// The brush of the liquify tool.
enum class LiquifyMode { forward, twirl, pucker, bloat, reconstruct, smooth };
PELMORA_ENUM_NAMES(LiquifyMode, forward, twirl, pucker, bloat, reconstruct, smooth)

// The brush of the painting and retouching tools; a new editor starts with these values.
// There is no flow, spacing or pressure: every dab of a stroke is the same.
struct BrushSettings {
    double size = 40;  // diameter in canvas points
    double hardness = 0.7;
    double opacity = 1.0;
    RGBA color{96.0 / 255, 165.0 / 255, 250.0 / 255, 1};

    bool operator==(const BrushSettings&) const = default;
};

// The retouch tools' current modes, passed with every stroke step; `alternate` is true while
// the Option (Alt) key is held during the drag.
struct RetouchOptions {
    ToneMode toneMode = ToneMode::dodge;
    ToneRange toneRange = ToneRange::midtones;
    FocusMode focusMode = FocusMode::blur;
    LiquifyMode liquifyMode = LiquifyMode::forward;
    bool alternate = false;

    bool operator==(const RetouchOptions&) const = default;
};

}  // namespace pelmora
