#pragma once
// The vector form of BGRA to YUV 4:2:0 (BT.709, limited range), compiled for every instruction
// set and chosen at the first call. Integer arithmetic throughout, so every width gives the
// per-pixel code's bytes; whole vectors only: the result is how many pixels (or pairs) were
// done, the caller makes the rest with the per-pixel code (YuvConversion's scalar forms).

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// A weight in Q15, rounded to the nearest.
constexpr std::int32_t q15(double x) {
    return static_cast<std::int32_t>(x >= 0 ? x * 32768 + 0.5 : x * 32768 - 0.5);
}

// Q15 weights of R, G, B in luma and in the two colour differences (limited range folded in).
struct YuvWeights {
    static constexpr int kShift = 15;
    static constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    static constexpr double luma = 219.0 / 255.0, chroma = 224.0 / 255.0;
    static constexpr std::int32_t yr = q15(kr * luma), yg = q15(kg * luma),
                                  yb = q15(kb * luma);
    static constexpr std::int32_t ur = q15(-kr / (2 * (1 - kb)) * chroma),
                                  ug = q15(-kg / (2 * (1 - kb)) * chroma),
                                  ub = q15(0.5 * chroma);
    static constexpr std::int32_t vr = q15(0.5 * chroma),
                                  vg = q15(-kg / (2 * (1 - kr)) * chroma),
                                  vb = q15(-kb / (2 * (1 - kr)) * chroma);
    // Y = (yr r + yg g + yb b + kLumaBias) >> 15.
    static constexpr std::int32_t kLumaBias = (16 << kShift) + (1 << (kShift - 1));
    // U = (ur R + ug G + ub B + kChromaBias) >> 19 over sums of 16 weighted pixels.
    static constexpr int kChromaShift = kShift + 4;
    static constexpr std::int32_t kChromaBias = (128 << kChromaShift) + (1 << (kChromaShift - 1));
};

// Luma of `n` BGRA pixels.
std::size_t lumaRow(const std::uint8_t* bgra, std::uint8_t* y, std::size_t n);
// Per pixel and channel, rows a + 3 b + 3 c + d of four BGRA rows, into planes of blue, green
// and red sums.
std::size_t chromaSums(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                       const std::uint8_t* d, std::int32_t* blue, std::int32_t* green,
                       std::int32_t* red, std::size_t n);
// The colour differences of `pairs` pairs of neighbouring sums (pixels 2i and 2i + 1).
std::size_t chromaPairs(const std::int32_t* blue, const std::int32_t* green,
                        const std::int32_t* red, std::uint8_t* u, std::uint8_t* v,
                        std::size_t pairs);

}  // namespace pelmora::kernels
