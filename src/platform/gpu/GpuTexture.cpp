/*
 * Turns a QImage into a mipmapped texture and makes the sampler objects that filter it. The upload
 * sets no filter or wrap mode on the texture, so these come from the sampler bound beside it.
 * Textures and samplers are plain GL names with no destructor: the caller releases each one while
 * the context is current.
 */
#include "platform/gpu/GpuTexture.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/GpuContext.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

namespace pelmora {

std::optional<GpuTexture> uploadSrgbTexture(const QImage& picture, int maxSide) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || maxSide < 1)
        return std::nullopt;
    // The cap of 1 keeps small pictures from being enlarged. With maxSide 1024, 4096 x 10 scales
    // by 0.25 to 1024 x 2, and a height of 2 would truncate to 0 and is raised to 1.
    const double scale = std::min(double(maxSide) / std::max(picture.width(), picture.height()), 1.0);
    const int w = std::max(int(picture.width() * scale), 1);
    const int h = std::max(int(picture.height() * scale), 1);
    // Qt's smooth scaling averages every source pixel of a reduced picture (high quality).
    QImage pixels = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Scaling may hand back another pixel format, hence the second conversion before the bytes go
    // to GL as RGBA.
    if (pixels.width() != w || pixels.height() != h)
        pixels = pixels.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull()) return std::nullopt;
    while (glGetError() != GL_NO_ERROR) {
    }
    GpuTexture made;
    made.width = w;
    made.height = h;
    // Halving the longer side down to 1: 1024 x 2 gives 1 + 10 = 11 levels.
    made.levels = 1 + int(std::floor(std::log2(double(std::max(w, h)))));
    glGenTextures(1, &made.id);
    glBindTexture(GL_TEXTURE_2D, made.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, QImage in bytes, four to a pixel. It is context state,
    // so it is put back to 0 after the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, int(pixels.bytesPerLine() / 4));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, made.levels - 1);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture name already exists when an error is found, so it is deleted before giving up.
    if (glGetError() != GL_NO_ERROR) {
        releaseTexture(made);
        return std::nullopt;
    }
    return made;
}

void releaseTexture(GpuTexture& texture) {
    if (texture.id) glDeleteTextures(1, &texture.id);
    texture.id = 0;
}

unsigned makeMipmapSampler(float anisotropy) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    if (!sampler) return 0;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Without the extension the parameter is an invalid enum and would leave a GL error for a
    // later check to find.
    if (GpuContext::hasExtension("GL_EXT_texture_filter_anisotropic") ||
        GpuContext::hasExtension("GL_ARB_texture_filter_anisotropic"))
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    return sampler;
}

void releaseSampler(unsigned sampler) {
    if (sampler) glDeleteSamplers(1, &sampler);
}

}  // namespace pelmora
