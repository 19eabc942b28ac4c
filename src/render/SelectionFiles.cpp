/*
 * Chains the selection edits to PNG encoding, passing an empty result through when the edit yields
 * no picture.
 */
#include "render/SelectionFiles.h"

#include "platform/imaging/BandedPNG.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"

namespace pelmora {

std::optional<std::string> eraseSelectionToPNG(const QImage& picture, const QImage& mask) {
    const std::optional<QImage> erased = eraseSelection(picture, mask);
    return erased ? encodePNG(*erased) : std::nullopt;
}

std::optional<std::string> inpaintSelectionToPNG(const QImage& picture, const QImage& mask) {
    // Declared outside the callback, which captures it by reference, so the rows encoded during
    // the fill are still there for finish().
    BandedPNGBands bands;
    const std::optional<QImage> filled = inpaintSelection(
        picture, mask, [&bands](const QImage& filling, const std::vector<bool>& changing) {
            bands.encodeSteadyRows(filling, changing);
        });
    return filled ? bands.finish(*filled) : std::nullopt;
}

}  // namespace pelmora
