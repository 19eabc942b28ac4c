#pragma once
// A layer's effects: the eight styles drawn around and on its picture (drop shadow, outline,
// outer glow, inner shadow, inner glow, colour overlay, gradient overlay, bevel), the room they
// need, and the two effects that recolour the layer's own pixels (duotone, chroma key). Every
// function builds a lazy image; only a chroma-key cube is computed at once.

#include <cstddef>
#include <memory>
#include <vector>

#include "model/Effects.h"
#include "platform/imaging/Image.h"

namespace pelmora {

// Points of margin the styles need around the layer, a whole number (the largest of the
// shadow's, the outside or centred outline's, the embossed bevel's and the glow's needs).
double measurePadding(const Effects& effects);
// Points by which the inner styles reach in from the layer's edge: the rounded-up reach plus
// 2 when anything reaches in, else 0.
double measureInnerReach(const Effects& effects);

// The styles drawn with `image` at scale s (pixels per point) inside `canvas` (the image's
// area grown by the padding, in its pixel space). `fillOpacity` (0...1) fades the layer's own
// pixels but not its styles. Cropped to `canvas`.
Image renderEffects(const Effects& effects, const Image& image, const ImageRect& canvas, double s,
                    double fillOpacity);

// Darkest tones to `dark`, lightest to `light`, by luminance; alpha kept.
Image applyDuotone(const Image& image, const DuotoneEffect& effect);
// The key colour keyed out through the effect's colour cube (not cropped).
Image applyChromaKey(const Image& image, const ChromaKeyEffect& effect);

// The effect's 32 x 32 x 32 premultiplied cube (r, g, b, a floats, red fastest, then green,
// then blue), built once per effect value and kept process-wide; the store is emptied when
// it would hold more than 16 cubes.
std::shared_ptr<const std::vector<float>> makeChromaKeyCube(const ChromaKeyEffect& effect);
inline constexpr int kChromaKeyCubeDimension = 32;
// Cubes built since the process started (for tests and diagnostics).
std::size_t chromaKeyCubeBuilds();
// Cubes held now.
std::size_t chromaKeyCubeCount();

}  // namespace pelmora
