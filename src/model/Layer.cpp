/*
 * Answers questions about a layer's geometry and content and defines the coders and hashes its
 * header declares. Both scans over the corner pins read them through getCorner, and setCornerPins
 * relies on isZero to choose between storing and clearing them. makeAppearance gathers the fields
 * that the LayerAppearance hash then covers.
 */
#include "model/Layer.h"
#include "model/Json.h"

#include <cmath>

namespace pelmora {

void setCornerPins(Layer& layer, const CornerPins& pins) {
    // Stored zero pins would make an undistorted layer compare unequal to one without pins.
    if (pins.isZero())
        layer.corners.reset();
    else
        layer.corners = pins;
}

bool CornerPins::isZero() const {
    for (int i = 0; i < 4; ++i) {
        Point p = getCorner(i);
        if (p.x != 0 || p.y != 0) return false;
    }
    return true;
}

double CornerPins::getMaxOffset() const {
    double best = 0;
    for (int i = 0; i < 4; ++i) {
        Point p = getCorner(i);
        // Signs are dropped, so an offset of (-30, 12) counts as 30.
        double m = std::fmax(std::fabs(p.x), std::fabs(p.y));
        if (m > best) best = m;
    }
    return best;
}

Point CornerPins::getCorner(int index) const {
    switch (index) {
        case 0:
            return topLeft;
        case 1:
            return topRight;
        case 2:
            return bottomRight;
        default:
            return bottomLeft;
    }
}

bool Layer::isPageFill(const Rect& page) const {
    if (!content.is<LayerContent::Color>()) return false;
    const Rect box = frame.standardized();
    // Edges that coincide count as covered, so a box equal to the page passes.
    return page.minX() >= box.minX() && page.minY() >= box.minY() && page.maxX() <= box.maxX() &&
           page.maxY() <= box.maxY();
}

std::optional<ImageContent> Layer::getImageContent() const {
    if (auto i = content.get<LayerContent::Image>()) return *i;
    return std::nullopt;
}

LayerAppearance Layer::makeAppearance() const {
    // Filled by position, so the order must match the fields of LayerAppearance; placement,
    // opacity and blend stay out, and changing them keeps the key equal.
    return LayerAppearance{content, frame.size, cornerRadius, adjustments, filter,
                           effects, mask,       filters,      corners,     fillOpacity};
}

PELMORA_DEFINE_RECORD(CornerPins, topLeft, topRight, bottomRight, bottomLeft)
PELMORA_DEFINE_HASH(LayerAppearance, content, size, cornerRadius, adjustments, filter, effects,
                    mask, filters, corners, fillOpacity)
PELMORA_DEFINE_RECORD(Layer, id, name, content, frame, rotation, flipX, flipY, opacity, blend,
                      isVisible, isLocked, cornerRadius, adjustments, filter, effects, mask,
                      parentID, clipped, filters, corners, fillOpacity)

}  // namespace pelmora
