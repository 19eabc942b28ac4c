/*
 * Turns a typed position, size or rotation into an edit of a layer. A field and value go into
 * applied, which works on a copy and hands it back only if the value and the resulting frame and
 * rotation are finite. setField wraps that check in a change that runs separately on each layer it
 * is given, so one layer can refuse a value that another takes.
 */
#include "editor/TransformChanges.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace TransformChanges {

namespace {

// Covers the whole frame, not just the typed field, because a typed width or height can also
// change the other side.
bool finiteTransform(const Layer& layer) {
    const Rect& f = layer.frame;
    return std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && std::isfinite(f.size.width) &&
           std::isfinite(f.size.height) && std::isfinite(layer.rotation);
}

void applyTransformField(Layer& layer, TransformField field, double value) {
    Rect& frame = layer.frame;
    switch (field) {
        case TransformField::x:
            frame.origin.x = value;
            return;
        case TransformField::y:
            frame.origin.y = value;
            return;
        case TransformField::width: {
            const double oldWidth = frame.size.width;
            frame.size.width = value;
            // The width is already stored, so the scale uses the saved old one. A 200 x 100
            // picture typed to 300 wide becomes 300 / 200 * 100 = 150 high. The divisor is at
            // least 1, so a layer of zero width causes no division by zero.
            if (!layer.isTextLayer())
                frame.size.height = value / std::max(oldWidth, 1.0) * frame.size.height;
            return;
        }
        case TransformField::height: {
            const double oldHeight = frame.size.height;
            frame.size.height = value;
            // Text is scaled here too, unlike for width: 200 x 100 typed to 50 high becomes 100
            // wide.
            frame.size.width = frame.size.width * value / std::max(oldHeight, 1.0);
            return;
        }
        case TransformField::rotation:
            layer.rotation = value;
            return;
    }
}

}  // namespace

std::string_view undoName(TransformField field) {
    switch (field) {
        case TransformField::x:
        case TransformField::y:
            return "Position";
        case TransformField::width:
        case TransformField::height:
            return "Size";
        case TransformField::rotation:
            break;
    }
    return "Rotation";
}

std::optional<Layer> applied(const Layer& layer, TransformField field, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    Layer after = layer;
    applyTransformField(after, field, value);
    // A finite value can still overflow the other side: 1e308 typed as the width of a 1 x 100
    // picture makes the height infinite, so the copy is dropped.
    if (!finiteTransform(after)) return std::nullopt;
    return after;
}

LayerEditing::Change setField(TransformField field, double value) {
    // Field and value are captured by copy, so the change can outlive this call. Only the frame
    // and rotation are written back.
    return [field, value](Layer& layer) {
        if (std::optional<Layer> after = applied(layer, field, value)) {
            layer.frame = after->frame;
            layer.rotation = after->rotation;
        }
    };
}

LayerEditing::Change resetCorners() {
    return [](Layer& layer) { layer.corners.reset(); };
}

}  // namespace TransformChanges

}  // namespace pelmora
