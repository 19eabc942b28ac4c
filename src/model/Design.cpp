/*
 * Finds layers by id with a scan from the bottom and refits text boxes on a copy of the page.
 * fitTextFrames reads the original layers and writes only to the copy, index by index, so both
 * lists must keep the same order.
 */
#include "model/Design.h"
#include "model/CowVectorJson.h"
#include "model/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

std::optional<Layer> Design::findLayer(const Uuid& layerID) const {
    for (const Layer& layer : layers)
        if (layer.id == layerID) return layer;
    return std::nullopt;
}

std::optional<std::size_t> Design::findLayerIndex(const Uuid& layerID) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == layerID) return i;
    return std::nullopt;
}

Design Design::fitTextFrames(const TextMeasurer& measurer) const {
    Design result = *this;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        const TextContent* text = layer.content.get<LayerContent::Text>();
        if (!text) continue;
        const TextStyle& style = text->style;
        double s = style.size;
        double p = s * style.strokeWidth;
        // The wider of stroke and highlight padding counts, not their sum.
        if (style.highlight) p = std::max(s * style.strokeWidth, s * style.highlightPadding);
        double width = std::max(layer.frame.size.width - 2 * p, 1.0);
        double h = measurer.measureHeight(*text, width);
        // With size 100, no padding and a text height of 120.5 this gives ceil(128.5) = 129; a box
        // centred on y = 200 then starts at 135.5.
        double height = std::ceil(h + 2 * p + 0.08 * s);
        // A box that cannot be measured keeps its frame rather than take a height no file
        // can hold.
        if (!std::isfinite(height)) continue;
        Rect frame = layer.frame;
        frame.origin.y = layer.frame.midY() - height / 2;
        frame.size.height = height;
        // Unchanged boxes never ask for mutable access.
        if (frame.origin.y == layer.frame.origin.y && frame.size.height == layer.frame.size.height)
            continue;
        result.layers.mutableAt(i).frame = frame;
    }
    return result;
}

PELMORA_DEFINE_RECORD(Design, id, name, size, background, layers, duration, guides)

}  // namespace pelmora
