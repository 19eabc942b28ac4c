#pragma once
// Pictures as GL textures on the current context: GL_SRGB8_ALPHA8 (samples arrive in linear
// light), premultiplied, with a full mipmap chain; and the sampler that reads them.

#include <optional>

#include <QImage>

namespace pelmora {

struct GpuTexture {
    unsigned id = 0;
    int width = 0;
    int height = 0;
    int levels = 0;  // mipmap levels made, level 0 included
};

// Uploads a picture reduced so that its longer side is at most `maxSide` (integer part of the
// scaled size, at least 1), premultiplied, top row at v = 0. None for an empty picture or a GL
// error. The context must be current.
std::optional<GpuTexture> uploadSrgbTexture(const QImage& picture, int maxSide);
void releaseTexture(GpuTexture& texture);

// A sampler object: linear filtering with linear mipmaps, clamped to the edge, anisotropy
// `anisotropy` where the context offers the extension. 0 on failure.
unsigned makeMipmapSampler(float anisotropy);
void releaseSampler(unsigned sampler);

}  // namespace pelmora
