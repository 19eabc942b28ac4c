/*
 * Keeps a clip's painted body and marks in tiles and blits them while the clip looks the same. A
 * paint first checks that the mapping suits whole-pixel blits, then compares the current look with
 * the stored one, and answers false until that look has repeated. After that it finds or draws the
 * tiles under the visible stretch, with the texts painted live between the two layers. A tile's
 * `valid` flag ties it to the stored look, so a changed look clears the flags but keeps the
 * buffers.
 */
#include "ui/montage/ClipFaceCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include <QPainter>
#include <QTransform>

#include "ui/montage/ClipView.h"

namespace pelmora {
namespace {

std::atomic<bool> facesCached{true};

}  // namespace

void ClipFaceCache::setEnabled(bool enabled) {
    facesCached = enabled;
}

bool ClipFaceCache::isEnabled() {
    return facesCached;
}

void ClipFaceCache::clear() {
    tiles_.clear();
    tiles_.shrink_to_fit();
    // The default look has scale 0, which no accepted mapping has, so the next paint counts as a
    // new look.
    look_ = {};
    lookHeld_ = false;
}

std::size_t ClipFaceCache::bytes() const {
    std::size_t total = 0;
    for (const Tile& tile : tiles_) total += std::size_t(tile.image.sizeInBytes());
    return total;
}

// Looks for the tile itself, then for a stale buffer of the right size, then for room to add one,
// and last takes over the farthest. The answer may be invalid, and the caller must then draw it.
// The reference is meant for use before the next call, which may hand the same buffer to another
// tile.
ClipFaceCache::Tile& ClipFaceCache::tileFor(unsigned layer, int index, QSize pixels) {
    auto fit = [&](Tile& tile) -> Tile& {
        if (tile.image.size() != pixels) {
            tile.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            tile.valid = false;
        }
        if (tile.index != index || tile.layer != layer) tile.valid = false;
        tile.index = index;
        tile.layer = layer;
        return tile;
    };
    for (Tile& tile : tiles_)
        if (tile.index == index && tile.layer == layer) return fit(tile);
    // A buffer whose picture is out of date is drawn over again, without a new allocation.
    for (Tile& tile : tiles_)
        if (!tile.valid && tile.image.size() == pixels) return fit(tile);
    if (tiles_.size() < maxTiles) {
        if (tiles_.capacity() < maxTiles) tiles_.reserve(maxTiles);
        tiles_.push_back({});
        return fit(tiles_.back());
    }
    // Distance counts by index alone, whatever the layer. The tile taken may have been shown
    // earlier in this same paint, which does no harm because `paint` blits each tile before it
    // asks for the next.
    Tile& farthest = *std::max_element(tiles_.begin(), tiles_.end(), [&](const Tile& a, const Tile& b) {
        return std::abs(a.index - index) < std::abs(b.index - index);
    });
    return fit(farthest);
}

bool ClipFaceCache::paint(QPainter& painter, ClipView& view, const QRectF& frame, double from,
                          double to, double pps, bool selected, std::uint64_t generation) {
    // The negated comparison also turns away a width that is NaN.
    if (!isEnabled() || !(frame.width() <= ClipView::detailLimit)) return false;
    const QTransform m = painter.deviceTransform();
    if (m.type() > QTransform::TxScale) return false;
    const double scale = m.m11();
    // Whole scales only: a tile's pixels then fall on the screen's pixels one to one.
    if (scale != m.m22() || !(scale >= 1 && scale <= 4) || scale != std::floor(scale)) return false;

    const double left = frame.left() - sideReach, top = frame.top() - edgeReach;
    const double width = frame.width() + 2 * sideReach, height = frame.height() + 2 * edgeReach;
    const double deviceLeft = scale * left + m.dx(), deviceTop = scale * top + m.dy();
    const double deviceRight = deviceLeft + scale * width;
    if (!std::isfinite(deviceLeft) || !std::isfinite(deviceTop) || !std::isfinite(deviceRight) ||
        std::abs(deviceLeft) > 1.0e9 || std::abs(deviceTop) > 1.0e9)
        return false;
    const double originX = std::floor(deviceLeft), originY = std::floor(deviceTop);
    // The look holds the fraction of the device position, not the position: a left edge at 100.25
    // gives phase 0.25, and scrolling by whole device pixels leaves it there, so the tiles stay
    // good.
    const Look look{pps, frame.width(), frame.height(), deviceLeft - originX, deviceTop - originY, scale,
                    selected, generation};
    if (!(look == look_)) {
        for (Tile& tile : tiles_) tile.valid = false;
        look_ = look;
        // A look that changes from paint to paint (a zoom, a trim, frames arriving) would be
        // drawn twice, in the tiles and from them: it is drawn straight until it holds.
        lookHeld_ = false;
        return false;
    }
    // The first paint of a look records it, the second marks it as held and still answers false,
    // and the tiles serve from the third on.
    if (!lookHeld_) {
        lookHeld_ = true;
        return false;
    }

    const double step = tileWidth * scale;  // whole device pixels
    // The phase can add a row: 44 points at scale 2 take 88 rows, but 89 when the top lies half a
    // pixel into its first row.
    const int rows = int(std::ceil(deviceTop + scale * height - originY));
    const int count = int(std::ceil((deviceRight - originX) / step));
    const double fromDevice = scale * from + m.dx(), toDevice = scale * to + m.dx();
    // At scale 2 a step is 1024 pixels, so a stretch from 1500 to 2500 pixels past the origin
    // needs tiles 1 and 2.
    const int first = std::max(0, int(std::floor((fromDevice - originX) / step)));
    const int last = std::min(count - 1, int(std::floor((toDevice - originX) / step)));
    // Nothing shows, but the answer is true, so that the caller does not paint straight.
    if (rows <= 0 || last < first) return true;

    auto layer = [&](unsigned which) {
        for (int index = first; index <= last; ++index) {
            const double tileX = originX + index * step;
            const int columns = int(std::min(step, std::ceil(deviceRight) - tileX));
            if (columns <= 0) continue;
            Tile& tile = tileFor(which, index, QSize(columns, rows));
            // The stretch of the painter's space that the tile covers.
            const QRectF span((tileX - m.dx()) / scale, (originY - m.dy()) / scale, columns / scale,
                              rows / scale);
            if (!tile.valid) {
                // Must be set before the painter opens on the image, so that the painter works in
                // points like the view does.
                tile.image.setDevicePixelRatio(scale);
                tile.image.fill(Qt::transparent);
                QPainter p(&tile.image);
                p.setTransform(QTransform::fromTranslate(-span.left(), -span.top()));
                p.setClipRect(span);
                // Draws the tile's whole span rather than `from` to `to`, so the tile is still
                // complete when a later scroll shows more of it.
                view.paintLayers(p, frame, span.left(), span.right(), pps, selected, which);
                p.end();
                tile.valid = true;
            }
            painter.drawImage(span.topLeft(), tile.image);
        }
    };
    layer(ClipView::bodyLayer);
    view.paintLayers(painter, frame, from, to, pps, selected, ClipView::textLayer);
    layer(ClipView::marksLayer);
    return true;
}

}  // namespace pelmora
