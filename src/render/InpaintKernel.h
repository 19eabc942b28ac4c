#pragma once

// Content-aware fill: rebuilds the pixels of a masked hole by patch matching, in place on 8-bit
// premultiplied pixels of 4 bytes with alpha in byte 3 (R, G, B, A or B, G, R, A alike).

#include <cstdint>

namespace pelmora {

inline constexpr int kInpaintFilled = 1;    // hole filled, or nothing to fill
inline constexpr int kInpaintNoSource = 0;  // no whole opaque patch to copy from
inline constexpr int kInpaintFailed = -1;   // out of memory, or buffers that cannot be addressed

// Replaces every pixel whose mask byte is not 0 with a copy of a matching pixel from elsewhere in
// the picture. `pixels` holds `height` rows of `rowBytes` bytes (at least 4 × width); `mask` holds
// rows of `maskRowBytes` bytes (at least width). Only hole pixels change, and only on success.
int inpaintKernel(std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
                  std::int64_t maskRowBytes, std::int32_t width, std::int32_t height);

// Mean squared difference of the 4 bytes between the (2 × radius + 1)² patches around pixel
// indices `target` and `candidate` (index = y × width + x), over the offsets where the target pixel
// is inside the picture and known (known[index] != 0, one byte per pixel) and the candidate pixel
// is inside the picture. The largest finite double when no offset counts or the arguments do not
// describe a picture.
double patchDistance(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* known,
                     std::int32_t width, std::int32_t height, std::int64_t target,
                     std::int64_t candidate, int radius);

namespace detail {
// The fill with 64-bit working indices, used when width × height does not fit 32 bits; exposed so
// that both index widths can be checked against each other on small pictures.
int inpaintKernelWideIndex(std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
                           std::int64_t maskRowBytes, std::int32_t width, std::int32_t height);
}  // namespace detail

}  // namespace pelmora
