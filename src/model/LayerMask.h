#pragma once
// A raster mask over a layer: the brightness of a media-library picture decides where the
// layer shows (white) and where it is hidden (black). Applying it is the renderer's work.

#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

struct LayerMask {
    Uuid assetID;
    bool inverted = false;
    double feather = 0;   // blur radius in page pixels; 0 is a hard edge
    bool enabled = true;  // false: kept with the layer but not applied

    bool operator==(const LayerMask&) const = default;
};
PELMORA_RECORD(LayerMask)

}  // namespace pelmora
