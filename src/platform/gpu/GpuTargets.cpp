/*
 * Builds an off-screen framebuffer, lets the caller draw into it and copies the result into a
 * QImage. A frame goes through bindForDrawing(), the caller's draw calls, then resolveAndRead(),
 * which leaves framebuffer 0 bound, so the next frame has to bind again. The object owns its GL
 * names alone: moving hands them over, and a name of 0 means there is nothing to delete.
 */
#include "platform/gpu/GpuTargets.h"

#include <cstring>
#include <utility>

#include "platform/gpu/GpuContext.h"

namespace pelmora {

std::optional<MultisampleTarget> MultisampleTarget::make(QSize size, int samples) {
    if (size.isEmpty() || samples < 1) return std::nullopt;
    MultisampleTarget made;
    made.size_ = size;
    made.samples_ = samples;
    // Drains errors left by earlier calls, so that the check at the end reports only what happened
    // here.
    while (glGetError() != GL_NO_ERROR) {
    }
    const auto storage = [&](GLuint buffer, GLenum format) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        // A single sample gets plain storage, which glReadPixels can read directly without a
        // resolve.
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.width(),
                                             size.height());
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, size.width(), size.height());
    };
    glGenRenderbuffers(1, &made.colour_);
    glGenRenderbuffers(1, &made.depth_);
    storage(made.colour_, GL_RGBA8);
    storage(made.depth_, GL_DEPTH_COMPONENT32F);
    glGenFramebuffers(1, &made.drawFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, made.drawFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made.colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made.depth_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glReadPixels cannot read a multisampled framebuffer, so a second one of the same size
    // receives the blit. It has no depth buffer because only colour is resolved.
    if (complete && samples > 1) {
        glGenRenderbuffers(1, &made.resolveColour_);
        glBindRenderbuffer(GL_RENDERBUFFER, made.resolveColour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
        glGenFramebuffers(1, &made.resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, made.resolveFramebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  made.resolveColour_);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Running out of memory in a storage call shows up as a GL error, so completeness alone is not
    // enough.
    if (!complete || glGetError() != GL_NO_ERROR) return std::nullopt;  // released by `made`
    return made;
}

// The names start at 0 through their default initialisers, so the release() inside the assignment
// deletes nothing here.
MultisampleTarget::MultisampleTarget(MultisampleTarget&& other) noexcept {
    *this = std::move(other);
}

MultisampleTarget& MultisampleTarget::operator=(MultisampleTarget&& other) noexcept {
    if (this == &other) return *this;
    // Frees this object's own names before they are overwritten; the exchanges then leave 0 in
    // `other`, whose destructor deletes nothing.
    release();
    size_ = other.size_;
    samples_ = other.samples_;
    drawFramebuffer_ = std::exchange(other.drawFramebuffer_, 0u);
    colour_ = std::exchange(other.colour_, 0u);
    depth_ = std::exchange(other.depth_, 0u);
    resolveFramebuffer_ = std::exchange(other.resolveFramebuffer_, 0u);
    resolveColour_ = std::exchange(other.resolveColour_, 0u);
    return *this;
}

MultisampleTarget::~MultisampleTarget() {
    release();
}

void MultisampleTarget::release() {
    if (drawFramebuffer_) glDeleteFramebuffers(1, &drawFramebuffer_);
    if (resolveFramebuffer_) glDeleteFramebuffers(1, &resolveFramebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (resolveColour_) glDeleteRenderbuffers(1, &resolveColour_);
    // Zeroed names make a second release() do nothing.
    drawFramebuffer_ = resolveFramebuffer_ = colour_ = depth_ = resolveColour_ = 0;
}

void MultisampleTarget::bindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    glViewport(0, 0, size_.width(), size_.height());
}

bool MultisampleTarget::resolveAndRead(QImage& into, std::vector<std::uint8_t>& scratch) const {
    const int w = size_.width(), h = size_.height();
    GLuint readFrom = drawFramebuffer_;
    if (samples_ > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        readFrom = resolveFramebuffer_;
    }
    // Rows are a multiple of four bytes, so a pack alignment of 4 adds no padding: 3 x 2 pixels
    // take 12 bytes a row, 24 in all.
    const std::size_t row = std::size_t(w) * 4;
    scratch.resize(row * std::size_t(h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Pack settings belong to the context; a row length left by other code would spread the rows
    // past the end of `scratch`.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Errors are not drained first, so one left by the drawing also gives false. `into` is still
    // untouched at this point.
    if (glGetError() != GL_NO_ERROR) return false;
    if (into.size() != size_ || into.format() != QImage::Format_RGBA8888_Premultiplied)
        into = QImage(size_, QImage::Format_RGBA8888_Premultiplied);
    // A failed allocation gives a null image, which has no rows to write to. In the turn below,
    // with h = 3, picture row 0 comes from scratch row 2.
    if (into.isNull()) return false;
    // GL's first row is the bottom one.
    for (int y = 0; y < h; ++y)
        std::memcpy(into.scanLine(y), scratch.data() + row * std::size_t(h - 1 - y), row);
    return true;
}

}  // namespace pelmora
