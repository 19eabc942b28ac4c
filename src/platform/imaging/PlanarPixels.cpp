/*
 * Weaves four channel planes into premultiplied pixels: the kernel returns how many pixels it
 * finished, and the scalar loop does the rest with the same rounding.
 */
#include "platform/imaging/PlanarPixels.h"

#include "platform/imaging/kernels/PlanarKernels.h"

namespace pelmora {

void interleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                             const std::uint8_t* a, std::uint8_t* rgba, std::size_t n) {
    const std::size_t done = kernels::interleavePremultiplied(r, g, b, a, rgba, n);
    // Each plane moves on by one byte per finished pixel, rgba by four.
    scalar::interleavePremultiplied(r + done, g + done, b + done, a + done, rgba + 4 * done,
                                    n - done);
}

namespace scalar {

void interleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                             const std::uint8_t* a, std::uint8_t* rgba, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x, rgba += 4) {
        // (c × a + 127) ÷ 255 without a division: exact for every byte pair.
        const std::uint32_t alpha = a[x];
        const auto scaled = [alpha](std::uint32_t c) {
            // c = 200 and alpha = 128 give t = 25728, then (25728 + 100) >> 8 = 100, the same as
            // 25727 ÷ 255 rounded down.
            const std::uint32_t t = c * alpha + 128;
            return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
        };
        rgba[0] = scaled(r[x]);
        rgba[1] = scaled(g[x]);
        rgba[2] = scaled(b[x]);
        rgba[3] = static_cast<std::uint8_t>(alpha);
    }
}

}  // namespace scalar
}  // namespace pelmora
