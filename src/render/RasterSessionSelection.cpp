// A raster session limited to a pixel selection: strokes change only the selected pixels.

#include <algorithm>

#include "render/RasterSession.h"
#include "render/SelectionMasks.h"

namespace pelmora {

void RasterSession::limitToSelection(const QImage& mask) {
    // Held for the whole call, so the copy and the cleared state belong to the same moment.
    const auto pixelsGuard = lockPixels();
    // The old limit goes first: a null mask, a non-pixel target or a mask that cannot be fitted
    // leaves the session unlimited.
    selected_.reset();
    keptPixels_ = QImage();
    touched_ = QRectF();
    if (mask.isNull() || target_ != Target::pixels || !hasMemory()) return;
    const std::optional<QImage> fitted = fitMaskToSize(mask, QSize(width_, height_));
    if (!fitted) return;
    selected_ = fitted->convertToFormat(QImage::Format_Grayscale8);
    // A deep copy: the working memory goes on changing.
    keptPixels_ = wrapBitmap().copy();
}

void RasterSession::keepOutsideSelection() {
    if (!selected_ || touched_.isEmpty() || !hasMemory()) return;
    const QRect box = touched_.toAlignedRect().intersected(QRect(0, 0, width_, height_));
    // Emptied so that a second call does not mix partly selected pixels towards the kept ones
    // again.
    touched_ = QRectF();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const std::uint8_t* cover = selected_->constScanLine(y);
        const std::uint8_t* kept = keptPixels_.constScanLine(y);
        std::uint8_t* row = bits_ + y * rowBytes_;
        for (int x = box.left(); x <= box.right(); ++x) {
            const int m = cover[x];
            if (m == 255) continue;
            // Cover 0 gives back the kept byte exactly. Kept 100, drawn 200 and cover 128 give 100
            // + 12927 / 255 = 150.
            for (int c = 4 * x; c < 4 * x + 4; ++c)
                row[c] = std::uint8_t(kept[c] + ((int(row[c]) - int(kept[c])) * m + (m > 0 ? 127 : 0)) / 255);
        }
    }
}

}  // namespace pelmora
