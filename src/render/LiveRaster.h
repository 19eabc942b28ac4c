#pragma once
// The bitmap a painting session draws into while the user paints, shown on the canvas straight
// from its memory: a grey mask (1 byte per pixel) or a pixel raster (B, G, R, A in memory,
// premultiplied, sRGB). Main thread only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QImage>
#include <QObject>
#include <QRect>

namespace pelmora {

class LiveRaster : public QObject {
    Q_OBJECT

public:
    // Nothing when a side is not positive, too large to address, or memory runs out. The
    // memory starts cleared (transparent, or black for a mask).
    static std::shared_ptr<LiveRaster> make(int width, int height, bool isMask);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isMask() const { return isMask_; }
    // Row bytes are chosen by the raster: whole pixels rounded up to 64 bytes.
    qsizetype rowBytes() const { return rowBytes_; }
    int bytesPerPixel() const { return isMask_ ? 1 : 4; }
    QImage::Format format() const;

    // A bitmap over the raster's own memory, no copy: drawing on it (QPainter, or its bits)
    // changes the raster. Rows run top to bottom. Valid while the raster lives. Nothing when
    // no bitmap can be made over the memory.
    std::optional<QImage> makeContext();
    // A read-only picture of the memory, no copy; it keeps the memory alive after the raster
    // goes, and a write to it copies first.
    QImage makeImage() const;
    // A pixel raster of the picture's size with the picture drawn in, as its makeImage.
    static std::optional<QImage> fromImage(const QImage& image);
    // How a painted mask is shown: translucent red (1, 0.15, 0.2 at half opacity) over the
    // hidden (black) parts, clear where the mask is white; premultiplied ARGB32.
    static QImage maskLook(const QImage& mask);
    // The same into `out`, which is reallocated only when its size differs.
    static void maskLookInto(const QImage& mask, QImage& out);

    // Held by whoever reads or writes the memory off the usual turn: the view while it
    // refreshes from a worker, the painting session while it changes pixels.
    std::recursive_mutex& pixelsLock() const { return lock_; }

    // The painter notes the pixels it changed (rounded outward, clipped to the raster); the
    // view takes them, so a refresh redraws only what changed. Both hold the lock. At first
    // the whole raster counts as changed.
    void markChanged(const QRectF& area);
    void markAllChanged();
    QRect takeChanged();

signals:
    // Asks the view that shows the raster to draw it now; nothing happens once the view is gone.
    void refresh();

private:
    LiveRaster(int width, int height, bool isMask, qsizetype rowBytes,
               std::shared_ptr<std::uint8_t[]> memory);

    int width_;
    int height_;
    bool isMask_;
    qsizetype rowBytes_;
    std::shared_ptr<std::uint8_t[]> memory_;
    mutable std::recursive_mutex lock_;
    QRect changed_;
};

}  // namespace pelmora
