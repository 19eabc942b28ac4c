#pragma once
// Where the compositor's output buffers come from: the render size of a video composition and
// a pool of 32-bit BGRA pixel buffers of that size (QImage::Format_ARGB32_Premultiplied on
// little-endian, sRGB, top row first). A buffer goes back to the pool by itself once nobody
// holds it any more (the player, the sink and the exporter let go), so after warm-up no
// buffer is allocated per frame.
//
// Thread-safe.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <QImage>

namespace pelmora {

class CompositionRenderContext {
public:
    // Sides outside this range give no buffers.
    static constexpr int kLargestSide = 19999;
    // Idle buffers kept for reuse at most; more in use at once are made and let go.
    static constexpr std::size_t kPooledBuffers = 6;

    CompositionRenderContext(int width, int height);
    CompositionRenderContext(const CompositionRenderContext&) = delete;
    CompositionRenderContext& operator=(const CompositionRenderContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // A buffer of the render size that nobody else holds; none when a side lies outside
    // 1 ... 19999 pixels or the memory cannot be had. The pool keeps sharing it: write its
    // pixels through writablePixels (QImage::bits() would copy a shared picture).
    std::optional<QImage> newPixelBuffer();
    // The first byte of a buffer of this context, to be written in place.
    static std::uint8_t* writablePixels(const QImage& buffer);
    // Buffers made since creation (the pool's misses).
    std::size_t buffersMade() const;

private:
    const int width_;
    const int height_;
    mutable std::mutex lock_;
    std::vector<QImage> pool_;
    std::size_t made_ = 0;
};

}  // namespace pelmora
