#pragma once
// The picture of an image layer that the pixel tools edit.

#include <optional>

#include <QImage>

#include "model/Layer.h"

namespace pelmora {

// The largest longer side the pixel tools edit a picture at.
inline constexpr int kLargestEditedSide = 8192;

struct LayerPixels {
    // The whole asset, independent of the layer's crop.
    QImage picture;
    // The asset is larger than kLargestEditedSide and was reduced to it: an edit written back
    // lowers its resolution, so callers warn.
    bool reduced = false;
};

// The asset of the layer's image content decoded at its own size, or reduced to
// kLargestEditedSide on the longer side when larger. None for other content or when the asset
// cannot be read.
std::optional<LayerPixels> loadLayerPicture(const Layer& layer);

// The picture as the layer shows it: the pixels its enabled mask (a cut-out, a painted mask)
// hides made transparent, partly hidden ones partly, so a tool that looks for similar colours
// never reaches through them. The picture itself when the layer has no such mask or it does
// not load. `picture` is premultiplied.
QImage hideMaskedPixels(const Layer& layer, const QImage& picture);

}  // namespace pelmora
