/*
 * Keeps one pixel buffer that painting writes and a view reads without copying. makeContext wraps
 * it as a writable QImage, makeImage as a read-only one that shares ownership. Drawing records
 * nothing by itself: the painter reports areas through markChanged, and takeChanged hands over
 * their union and resets it. No method here takes pixelsLock; that is left to callers.
 */
#include "render/LiveRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

#include <QPainter>

namespace pelmora {

namespace {

// Sides of this many pixels or more are never drawn (the renderer's own limit).
constexpr int kLargestSide = 20000;
constexpr qsizetype kRowAlignment = 64;

// QImage cleanup hook: drops the one reference held by a makeImage picture, so the pixels go only
// with their last owner.
void releaseMemory(void* info) {
    delete static_cast<std::shared_ptr<std::uint8_t[]>*>(info);
}

}  // namespace

LiveRaster::LiveRaster(int width, int height, bool isMask, qsizetype rowBytes,
                       std::shared_ptr<std::uint8_t[]> memory)
    : width_(width),
      height_(height),
      isMask_(isMask),
      rowBytes_(rowBytes),
      memory_(std::move(memory)),
      changed_(0, 0, width, height) {}

void LiveRaster::markChanged(const QRectF& area) {
    // Written as negated comparisons so that a NaN size is rejected too.
    if (!(area.width() > 0) || !(area.height() > 0)) return;
    const QRectF bounds(0, 0, width_, height_);
    const QRectF clipped = area & bounds;
    if (clipped.isEmpty()) return;
    // QRect's corner is inclusive, hence the -1: a span from 2.3 to 5.1 becomes pixels 2 to 5.
    const QRect whole(QPoint(int(std::floor(clipped.left())), int(std::floor(clipped.top()))),
                      QPoint(int(std::ceil(clipped.right())) - 1, int(std::ceil(clipped.bottom())) - 1));
    // The union is one bounding rectangle, so two distant dabs also mark everything between them.
    changed_ |= whole;
}

void LiveRaster::markAllChanged() { changed_ = QRect(0, 0, width_, height_); }

QRect LiveRaster::takeChanged() { return std::exchange(changed_, QRect()); }

std::shared_ptr<LiveRaster> LiveRaster::make(int width, int height, bool isMask) {
    if (width <= 0 || height <= 0 || width >= kLargestSide || height >= kLargestSide) {
        return nullptr;
    }
    const qsizetype bpp = isMask ? 1 : 4;
    // A mask 100 pixels wide gets rows of 128 bytes; 17 colour pixels (68 bytes) also get 128.
    const qsizetype rowBytes = (width * bpp + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
    std::shared_ptr<std::uint8_t[]> memory(new (std::nothrow) std::uint8_t[bytes]());
    if (!memory) return nullptr;
    return std::shared_ptr<LiveRaster>(
        new LiveRaster(width, height, isMask, rowBytes, std::move(memory)));
}

QImage::Format LiveRaster::format() const {
    return isMask_ ? QImage::Format_Grayscale8 : QImage::Format_ARGB32_Premultiplied;
}

// Drawing must go through an unshared handle: writing to a QImage that has a copy detaches it, and
// the strokes would miss the raster.
std::optional<QImage> LiveRaster::makeContext() {
    QImage bitmap(memory_.get(), width_, height_, rowBytes_, format());
    if (bitmap.isNull()) return std::nullopt;
    return bitmap;
}

QImage LiveRaster::makeImage() const {
    return QImage(static_cast<const uchar*>(memory_.get()), width_, height_, rowBytes_, format(),
                  releaseMemory, new std::shared_ptr<std::uint8_t[]>(memory_));
}

std::optional<QImage> LiveRaster::fromImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const std::shared_ptr<LiveRaster> raster = make(image.width(), image.height(), false);
    if (!raster) return std::nullopt;
    std::optional<QImage> context = raster->makeContext();
    if (!context) return std::nullopt;
    {
        // The painter's scope ends before makeImage, so painting is finished by then.
        QPainter painter(&*context);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, raster->width(), raster->height()), image);
    }
    // The local raster dies on return; the picture's own reference keeps the pixels.
    return raster->makeImage();
}

QImage LiveRaster::maskLook(const QImage& mask) {
    QImage look;
    maskLookInto(mask, look);
    return look;
}

void LiveRaster::maskLookInto(const QImage& mask, QImage& out) {
    // Premultiplied tint per grey level: opacity grows as the mask hides.
    static const std::array<QRgb, 256> table = [] {
        std::array<QRgb, 256> t{};
        for (int g = 0; g < 256; ++g) {
            // Black (0) gives a = 0.5, so alpha and red are 128 and green is 19; white (255) gives
            // all zeros.
            const float hidden = 1.0f - static_cast<float>(g) / 255.0f;
            const float a = 0.5f * hidden;
            auto byte = [](float v) {
                return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            t[g] = qRgba(byte(1.0f * a), byte(0.15f * a), byte(0.2f * a), byte(a));
        }
        return t;
    }();
    const QImage grey = mask.format() == QImage::Format_Grayscale8
                            ? mask
                            : mask.convertToFormat(QImage::Format_Grayscale8);
    if (out.size() != grey.size() || out.format() != QImage::Format_ARGB32_Premultiplied) {
        out = QImage(grey.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Null when the mask is empty or allocation failed.
    if (out.isNull()) return;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) row[x] = table[in[x]];
    }
}

}  // namespace pelmora
