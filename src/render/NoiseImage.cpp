/*
 * Computes noise purely from pixel coordinates and the stream, so a span comes out the same
 * however the image is divided.
 */
#include "render/NoiseImage.h"

#include "motion/Noise.h"

namespace pelmora {

Image makeNoiseImage(std::int64_t stream) {
    return Image::generated(
        ImageRect::infinite(), [stream](std::int64_t x, std::int64_t y, std::size_t n, float* out) {
            for (std::size_t i = 0; i < n; ++i, out += 4) {
                const std::uint64_t px = static_cast<std::uint64_t>(x + std::int64_t(i));
                const auto index = static_cast<std::int64_t>((static_cast<std::uint64_t>(y) << 32) ^
                                                             (px & 0xFFFFFFFFull) ^ (px >> 32));
                for (int k = 0; k < 4; ++k) {
                    // Each channel gets its own hash stream: stream 2 uses 8 to 11, stream 3
                    // starts at 12.
                    out[k] = static_cast<float>(hashToUnit(index, stream * 4 + k));
                }
            }
        });
}

}  // namespace pelmora
