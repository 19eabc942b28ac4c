#pragma once
// The page canvas's textures: each bitmap the canvas draws, converted once to the image
// engine's working form and kept while frames use it, within a byte budget. A bitmap is known
// by the identity of its pixels (QImage::cacheKey), so every copy of one raster shares an entry.
//
// Any thread; every operation runs under one lock.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <QImage>

#include "platform/imaging/Image.h"

namespace pelmora {

class CanvasTextures {
public:
    static constexpr std::size_t kBudget = 402653184;  // 384 MiB
    static constexpr int kLargestSide = 16384;

    // The one instance; made on first use, which also fills the canvas textures' purge slot
    // (a warning keeps the latest frame's textures, critical pressure and a close keep none).
    static CanvasTextures& shared();

    // The bitmap's texture, extent (0, 0, width, height) with its top row at the top; nothing
    // for a null bitmap or a side above 16384 pixels. Adding never evicts.
    std::optional<Image> texture(const QImage& image);
    // The texture, or the bitmap wrapped plainly when it gets none, so the canvas always draws.
    Image textureOrPlain(const QImage& image);

    // One canvas frame completed: over budget, textures unused for more than two frames go.
    void endFrame();
    // onlyStale: drops textures not used in the latest frame or the one being drawn; otherwise
    // drops all.
    void trim(bool onlyStale);

    std::size_t bytes() const;
    std::size_t count() const;
    std::int64_t frame() const;
    bool holds(const QImage& image) const;

    CanvasTextures() = default;
    CanvasTextures(const CanvasTextures&) = delete;
    CanvasTextures& operator=(const CanvasTextures&) = delete;

private:
    struct Entry {
        QImage source;  // keeps the pixels, and so their identity, alive
        Image image;
        std::int64_t used = 0;
        std::size_t bytes = 0;
    };
    static std::optional<Image> makeTexture(const QImage& image);

    mutable std::mutex lock_;
    std::unordered_map<qint64, Entry> entries_;
    std::int64_t frame_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace pelmora
