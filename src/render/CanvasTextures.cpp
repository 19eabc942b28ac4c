/*
 * Turns the canvas's bitmaps into engine images and keeps them between frames, found again by
 * cache key. A lookup stamps its entry with the current frame number, endFrame advances that
 * number, and both ways of dropping entries compare stamps with it. The byte total moves together
 * with the map, under the same lock.
 */
#include "render/CanvasTextures.h"

#include "platform/core/CachePurges.h"

namespace pelmora {

CanvasTextures& CanvasTextures::shared() {
    static CanvasTextures* const instance = [] {
        auto* made = new CanvasTextures();  // lives with the process
        CachePurges::shared().fill(CacheSlot::canvasTextures, [made](PurgeLevel level) {
            made->trim(level == PurgeLevel::warning);
        });
        return made;
    }();
    return *instance;
}

std::optional<Image> CanvasTextures::makeTexture(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1 ||
        image.width() > kLargestSide || image.height() > kLargestSide) {
        return std::nullopt;
    }
    // Premultiplied 8-bit rows are read in place; anything else is converted once here.
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGBA8888_Premultiplied ||
        format == QImage::Format_ARGB32_Premultiplied) {
        return Image::fromBitmap(image);
    }
    const QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (converted.isNull()) return std::nullopt;
    return Image::fromBitmap(converted);
}

// The lock is held through the conversion too, so two threads asking for one new bitmap convert it
// once: the second finds the entry.
std::optional<Image> CanvasTextures::texture(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    std::lock_guard guard(lock_);
    const qint64 key = image.cacheKey();
    if (const auto found = entries_.find(key); found != entries_.end()) {
        found->second.used = frame_;
        return found->second.image;
    }
    std::optional<Image> made = makeTexture(image);
    if (!made) return std::nullopt;
    // Counted as four bytes a pixel whatever the source's format, so 1000 x 500 adds 2,000,000.
    const std::size_t bytes =
        std::size_t(image.width()) * std::size_t(image.height()) * std::size_t(4);
    entries_.emplace(key, Entry{image, *made, frame_, bytes});
    bytes_ += bytes;
    return made;
}

Image CanvasTextures::textureOrPlain(const QImage& image) {
    if (std::optional<Image> made = texture(image)) return *made;
    return Image::fromBitmap(image);
}

void CanvasTextures::endFrame() {
    std::lock_guard guard(lock_);
    ++frame_;
    if (bytes_ <= kBudget) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Compared after the increment: with frame_ now 10, stamps 8 and 9 stay and 7 goes.
        // Textures of the last two completed frames therefore stay even when the total remains
        // over budget.
        if (it->second.used < frame_ - 2) {
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void CanvasTextures::trim(bool onlyStale) {
    std::lock_guard guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With frame_ at 10 this keeps stamps 9 and 10, the last completed frame and the one being
        // drawn.
        if (!onlyStale || it->second.used < frame_ - 1) {
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t CanvasTextures::bytes() const {
    std::lock_guard guard(lock_);
    return bytes_;
}

std::size_t CanvasTextures::count() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

std::int64_t CanvasTextures::frame() const {
    std::lock_guard guard(lock_);
    return frame_;
}

bool CanvasTextures::holds(const QImage& image) const {
    std::lock_guard guard(lock_);
    return entries_.count(image.cacheKey()) != 0;
}

}  // namespace pelmora
