#pragma once
// One element of a design page or the visual of a timeline clip.

#include <optional>
#include <string>
#include <vector>

#include "model/Adjustments.h"
#include "model/BlendMode.h"
#include "model/Effects.h"
#include "model/FilterPreset.h"
#include "model/Geometry.h"
#include "model/LayerContent.h"
#include "model/LayerMask.h"
#include "model/SmartFilter.h"
#include "model/Uuid.h"

namespace pelmora {

// Offsets of the four corners of a free-distort transform from the corners of the frame.
struct CornerPins {
    Point topLeft;
    Point topRight;
    Point bottomRight;
    Point bottomLeft;

    bool isZero() const;
    // The largest absolute coordinate of the eight: the margin a distorted picture needs.
    double getMaxOffset() const;
    // 0 top left, 1 top right, 2 bottom right, 3 bottom left.
    Point getCorner(int index) const;

    bool operator==(const CornerPins&) const = default;
};
PELMORA_RECORD(CornerPins)

// What decides a layer's pixels independently of where it is placed: the renderer's cache key.
struct LayerAppearance {
    LayerContent content;
    Size size;
    double cornerRadius = 0;
    Adjustments adjustments;
    std::optional<FilterPreset> filter;
    Effects effects;
    std::optional<LayerMask> mask;
    std::optional<std::vector<SmartFilter>> filters;
    std::optional<CornerPins> corners;
    std::optional<double> fillOpacity;

    bool operator==(const LayerAppearance&) const = default;
};
PELMORA_HASH(LayerAppearance)

struct Layer {
    Uuid id = Uuid::random();
    std::string name;
    LayerContent content;
    Rect frame;
    double rotation = 0;  // degrees, clockwise on the page, about the frame's centre
    bool flipX = false;
    bool flipY = false;
    double opacity = 1;
    BlendMode blend = BlendMode::normal;
    bool isVisible = true;
    bool isLocked = false;
    double cornerRadius = 0;
    Adjustments adjustments = Adjustments::makeDefault();
    std::optional<FilterPreset> filter;
    Effects effects;
    std::optional<LayerMask> mask;
    std::optional<Uuid> parentID;
    std::optional<bool> clipped;  // absent and false both mean not clipped
    std::optional<std::vector<SmartFilter>> filters;
    std::optional<CornerPins> corners;
    std::optional<double> fillOpacity;  // absent means 1

    bool isImageLayer() const { return content.is<LayerContent::Image>(); }
    bool isTextLayer() const { return content.is<LayerContent::Text>(); }
    bool isAdjustmentLayer() const { return content.is<LayerContent::Adjustment>(); }
    bool isGroupLayer() const { return content.is<LayerContent::Group>(); }
    bool isClipped() const { return clipped.value_or(false); }
    // A colour layer whose box covers the whole of `page`: it paints the page like a
    // background and shows no content of its own.
    bool isPageFill(const Rect& page) const;
    std::optional<ImageContent> getImageContent() const;
    LayerAppearance makeAppearance() const;

    bool operator==(const Layer&) const = default;
};
PELMORA_RECORD(Layer)

// Free distort: the layer's corners moved by the four offsets (top-left, top-right,
// bottom-right, bottom-left), or no pins at all when all eight numbers are zero.
void setCornerPins(Layer& layer, const CornerPins& pins);

}  // namespace pelmora

template <>
struct std::hash<pelmora::LayerAppearance> {
    std::size_t operator()(const pelmora::LayerAppearance& a) const noexcept {
        return static_cast<std::size_t>(pelmora::hashValue(a));
    }
};
