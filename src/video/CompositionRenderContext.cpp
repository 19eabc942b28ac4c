#include "video/CompositionRenderContext.h"

#include <new>

#include <QColorSpace>

namespace pelmora {

CompositionRenderContext::CompositionRenderContext(int width, int height)
    : width_(width), height_(height) {}

std::optional<QImage> CompositionRenderContext::newPixelBuffer() {
    if (width_ < 1 || height_ < 1 || width_ > kLargestSide || height_ > kLargestSide)
        return std::nullopt;
    std::lock_guard guard(lock_);
    // A pooled buffer whose only holder is the pool can be handed out again: nobody else can
    // take a new reference to it meanwhile.
    for (QImage& buffer : pool_) {
        if (buffer.isDetached()) return buffer;
    }
    QImage made;
    try {
        made = QImage(width_, height_, QImage::Format_ARGB32_Premultiplied);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (made.isNull()) return std::nullopt;
    made.setColorSpace(QColorSpace(QColorSpace::SRgb));
    ++made_;
    if (pool_.size() < kPooledBuffers) pool_.push_back(made);
    return made;
}

std::uint8_t* CompositionRenderContext::writablePixels(const QImage& buffer) {
    // The pixels are the pool's own heap memory, shared on purpose; nobody else holds the
    // buffer while it is written.
    return const_cast<std::uint8_t*>(buffer.constBits());
}

std::size_t CompositionRenderContext::buffersMade() const {
    std::lock_guard guard(lock_);
    return made_;
}

}  // namespace pelmora
