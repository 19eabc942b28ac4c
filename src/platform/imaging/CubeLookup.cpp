/*
 * Replaces each pixel's colour with a blend of the eight cube entries around it, writing over the
 * row in place. cubeLookupRow offers the row to the vector kernel first and hands the pixels it
 * left to cubeLookupRowPlain, which goes through lookUpPixel one pixel at a time.
 */
#include "platform/imaging/CubeLookup.h"

#include <algorithm>
#include <cstdint>

#include "platform/imaging/kernels/CubeKernels.h"

namespace pelmora {
namespace {

float cubeLerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The cube cell of one channel: its lower index and the fraction past it.
inline void cellOf(float value, float top, int last, int& index, float& fraction) {
    const float v = value > 0 ? (value < 1 ? value : 1) : 0;  // NaN reads as 0
    const float c = v * top;
    // The cap at dimension - 2 keeps the upper neighbour inside the cube: with dimension 33, value
    // 1 gives c = 32, index 31 and fraction 1, which blends fully to entry 32.
    index = std::min(int(c), last);
    fraction = c - float(index);
}

inline void lookUpPixel(const float* data, std::size_t dg, std::size_t db, int d, float top,
                        float* p) {
    int i0[3];
    float f[3];
    // All three cells are found before the loop below overwrites p, since every output channel
    // depends on all three inputs.
    for (int k = 0; k < 3; ++k) cellOf(p[k], top, d - 2, i0[k], f[k]);
    const float* e =
        data + 4 * ((std::size_t(i0[2]) * std::size_t(d) + std::size_t(i0[1])) * std::size_t(d) +
                    std::size_t(i0[0]));
    for (int k = 0; k < 3; ++k) {
        const float c00 = cubeLerp(e[k], e[4 + k], f[0]);
        const float c10 = cubeLerp(e[dg + k], e[dg + 4 + k], f[0]);
        const float c01 = cubeLerp(e[db + k], e[db + 4 + k], f[0]);
        const float c11 = cubeLerp(e[db + dg + k], e[db + dg + 4 + k], f[0]);
        p[k] = cubeLerp(cubeLerp(c00, c10, f[1]), cubeLerp(c01, c11, f[1]), f[2]);
    }
}

}  // namespace

void cubeLookupRowPlain(const float* cube, int dimension, float* p, std::size_t n) {
    const std::size_t dg = 4 * std::size_t(dimension), db = dg * std::size_t(dimension);
    const float top = float(dimension - 1);
    for (std::size_t i = 0; i < n; ++i, p += 4) lookUpPixel(cube, dg, db, dimension, top, p);
}

void cubeLookupRow(const float* cube, int dimension, float* p, std::size_t n) {
    const std::size_t done = kernels::cubeLookupRow(cube, dimension, p, n);
    cubeLookupRowPlain(cube, dimension, p + 4 * done, n - done);
}

}  // namespace pelmora
