#pragma once
// A Photoshop document's layers as the importer receives them: classified records with their
// group tree, pixels, masks, adjustments, fill colours, effects and text.

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/AdjustmentLayerContent.h"
#include "model/Effects.h"
#include "model/Geometry.h"
#include "model/RGBA.h"
#include "model/Uuid.h"
#include "psd/PSDText.h"

namespace pelmora {

enum class PSDKind { raster, group, adjustment, text, smartObject, effects, vector, fill, other };

struct PSDRecord {
    Uuid id;
    std::optional<Uuid> parentID;
    std::string name;
    PSDKind kind = PSDKind::raster;
    bool isVisible = true;
    double opacity = 1;
    std::string blendKey = "norm";
    bool clipping = false;
    Rect bounds;                   // canvas pixels; the whole canvas for a group
    std::optional<QImage> image;   // premultiplied R, G, B, A
    std::optional<QImage> mask;    // 8-bit grey
    Rect maskBounds;
    std::uint8_t maskDefault = 255;
    bool maskEnabled = true;
    bool hasMask = false;
    std::optional<AdjustmentLayerContent> adjustment;
    std::optional<RGBA> fillColor;
    bool hasEffects = false;
    std::optional<Effects> effects;
    std::vector<std::string> unsupportedEffects;
    std::optional<PSDTextLayer> text;
    double fillOpacity = 1;
};

namespace PSDReader {

struct RawLayer;

// Groups nest at most this deep; deeper dividers flatten into their deepest allowed ancestor.
inline constexpr int kMaxGroupDepth = 64;

// The raw layers in file order (bottom-most first) as records: dividers removed, groups
// rebuilt, kinds decided. More dividers than folders fail with truncated.
std::vector<PSDRecord> makeRecords(std::vector<RawLayer> layers, int width, int height,
                                   double globalAngle, double globalAltitude);

}  // namespace PSDReader
}  // namespace pelmora
