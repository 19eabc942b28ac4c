/*
 * Chooses a selection mode from the held keys and merges a new mask into the old one byte by byte.
 * combine first settles the cases where the two cannot be mixed, so its loop works on two grey
 * masks of equal size and writes to a third.
 */
#include "render/SelectionMode.h"

#include <algorithm>

#include "render/GrayMask.h"

namespace pelmora {

SelectionMode fromModifiers(Qt::KeyboardModifiers modifiers, SelectionMode current) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    // Tested before the single keys, since either of those tests would also match when both are
    // held.
    if (shift && option) return SelectionMode::intersect;
    if (shift) return SelectionMode::add;
    if (option) return SelectionMode::subtract;
    return current;
}

std::optional<QImage> combine(SelectionMode mode, const std::optional<QImage>& oldMask,
                              const QImage& newMask) {
    if (newMask.isNull()) return std::nullopt;
    const bool mixable = oldMask && !oldMask->isNull() && oldMask->size() == newMask.size();
    if (!mixable || mode == SelectionMode::replace) {
        // Taking something away from no selection leaves no selection, so the new mask must not be
        // returned here.
        if (mode == SelectionMode::subtract && !mixable) return std::nullopt;
        return toGrayMask(newMask);
    }
    const QImage a = toGrayMask(*oldMask);
    const QImage b = toGrayMask(newMask);
    QImage out(b.size(), QImage::Format_Grayscale8);
    if (a.isNull() || b.isNull() || out.isNull()) return std::nullopt;
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* o = a.constScanLine(y);
        const std::uint8_t* n = b.constScanLine(y);
        std::uint8_t* d = out.scanLine(y);
        switch (mode) {
            case SelectionMode::add:
                for (int x = 0; x < w; ++x) d[x] = std::max(o[x], n[x]);
                break;
            case SelectionMode::intersect:
                for (int x = 0; x < w; ++x) d[x] = std::min(o[x], n[x]);
                break;
            case SelectionMode::subtract:
                // Adding 127 rounds to the nearest: old 200 and new 128 give (200 × 127 + 127) /
                // 255 = 100.
                for (int x = 0; x < w; ++x)
                    d[x] = std::uint8_t((unsigned(o[x]) * (255u - n[x]) + 127u) / 255u);
                break;
            case SelectionMode::replace:
                break;
        }
    }
    return out;
}

}  // namespace pelmora
