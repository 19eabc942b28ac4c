#pragma once
// Render targets of the 3D renderer on the current GL context: multisampled colour (RGBA8) and
// depth (DEPTH_COMPONENT32F) renderbuffers, resolved by a blit into a plain RGBA8 target that is
// read back top row first. The shaders write sRGB themselves, so no target is an sRGB one.

#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>
#include <QSize>

namespace pelmora {

class MultisampleTarget {
public:
    // Targets of `size` with `samples` samples (1: no resolve step); none when the context
    // cannot make them complete. The context must be current, also when the object is
    // destroyed or released.
    static std::optional<MultisampleTarget> make(QSize size, int samples);
    MultisampleTarget(MultisampleTarget&& other) noexcept;
    MultisampleTarget& operator=(MultisampleTarget&& other) noexcept;
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;
    ~MultisampleTarget();

    QSize size() const { return size_; }
    int samples() const { return samples_; }
    // Binds the multisampled framebuffer for drawing, viewport over the whole target.
    void bindForDrawing() const;
    // Resolves the samples and reads the picture into `into` (Format_RGBA8888_Premultiplied,
    // top row first, made or reused at the target's size). `scratch` holds GL's bottom-up rows
    // between the read and the turn. False on a GL error.
    bool resolveAndRead(QImage& into, std::vector<std::uint8_t>& scratch) const;

private:
    MultisampleTarget() = default;
    void release();

    QSize size_;
    int samples_ = 1;
    unsigned drawFramebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    unsigned resolveFramebuffer_ = 0;
    unsigned resolveColour_ = 0;
};

}  // namespace pelmora
