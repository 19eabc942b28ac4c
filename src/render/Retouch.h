#pragma once
// The per-pixel arithmetic of the retouch tools (dodge, burn, sponge, blur, sharpen, smudge):
// brush falloff and the byte order of a session bitmap. The dabs themselves are members of
// RasterSession (RasterSessionRetouch.cpp).

#include <array>

#include <QImage>

#include "render/PaintTools.h"

namespace pelmora {

// Weight of a brush at t = distance / radius: 1 inside the hard core (hardness clamped to
// 0...0.98), 0 from the rim on, a smoothstep between. 32-bit floats.
float brushFalloff(float t, float hardness);

// Byte indices of red, green and blue in a 4-byte pixel of the format: (2, 1, 0) for B, G, R, A
// memory (ARGB32 on this little-endian machine), else (0, 1, 2). Alpha is byte 3 in both.
std::array<int, 3> channelOrder(QImage::Format format);

// One pixel of a tone dab with gain g (weight × opacity × 0.12): dodge or burn weighted by the
// tone range, or sponge (desaturate; saturate with `alternate`). `pixel` is premultiplied, alpha
// in byte 3, colours at `order`. Pixels with alpha of 1/255 or less stay as they are.
void tonePixel(std::uint8_t* pixel, const std::array<int, 3>& order, float g, ToneMode mode,
               ToneRange range, bool alternate);

}  // namespace pelmora
