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

}  // namespace pelmora
