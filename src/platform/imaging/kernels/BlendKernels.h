#pragma once
// The vector forms of the separable blend modes that run over whole frames (glitches, light
// leaks, film grain), each compiled for every instruction set and chosen at the first call.
// Whole vectors only: the result is how many pixels were done, the caller blends the rest
// with the per-pixel code (blendPixel), which every width matches bit for bit.

#include <cstddef>

namespace pelmora::kernels {

enum class SeparableBlend { darken, lighten, screen, softLight };

std::size_t separableBlendRow(SeparableBlend mode, const float* source, const float* backdrop,
                              float* out, std::size_t count);

}  // namespace pelmora::kernels
