#pragma once
// The vector forms of the detail filters' rows (DetailFilters.cpp), compiled for every
// instruction set and chosen at the first call. Whole vectors only: each result is how many
// pixels were done, the caller does the rest with the per-pixel code, which every width matches
// bit for bit.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// Unsharp mask: o = a + k (a - b) in colour, a's alpha.
std::size_t unsharpRow(const float* a, const float* b, float* o, std::size_t n, float k);

// Luminance sharpening: each colour of a plus k (luma(a) - luma(b)), a's alpha.
std::size_t lumaSharpenRow(const float* a, const float* b, float* o, std::size_t n, float k);

// Highlights and shadows of `a` (premultiplied) against its blur `bl`: h the highlights'
// strength, s the shadows'.
std::size_t highlightShadowRow(const float* a, const float* bl, float* o, std::size_t n, float h,
                               float s);

// The vignette's gain on the colours of pixels from column x of a row dy below the centre's
// height: 1 - k smoothstep(r0, r1, d), d the distance in double to column centre cx. Only for
// r1 > r0.
std::size_t vignetteRow(float* p, std::size_t n, std::int64_t x, double dy, double cx, float r0,
                        float r1, float k);

}  // namespace pelmora::kernels
