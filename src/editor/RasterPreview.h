#pragma once
// The result of a raster tool in progress, drawn over its layer before it is committed.

#include <memory>

#include <QImage>

#include "model/Uuid.h"

namespace pelmora {

// A raster being painted, drawn straight from its surface; made by the raster tools.
class LiveRaster;

struct RasterPreview {
    Uuid layerID;
    std::shared_ptr<const QImage> image;  // a finished bitmap of the layer's pixels or mask
    std::shared_ptr<LiveRaster> live;
    bool isMaskOverlay = false;  // shown as a tint over the hidden parts, not as pixels

    // The same layer, the same picture and raster objects (not equal pixels) and the same flag.
    bool operator==(const RasterPreview&) const = default;
};

}  // namespace pelmora
