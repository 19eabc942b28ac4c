/*
 * Each setter returns a closure holding its arguments by value, so it can be kept and run on
 * several layers. The closures look the shape up through shapeOf, whose null result for other
 * content makes them do nothing.
 */
#include "editor/ShapeChanges.h"

#include "model/ShapeContent.h"

namespace pelmora::ShapeChanges {

namespace {

constexpr RGBA borderWhite{1, 1, 1, 1};

ShapeContent* shapeOf(Layer& layer) { return layer.content.getMutable<LayerContent::Shape>(); }

}  // namespace

LayerEditing::Change setFillColor(RGBA color) {
    return [color](Layer& layer) {
        if (ShapeContent* shape = shapeOf(layer)) shape->fill = Fill::color(color);
    };
}

LayerEditing::Change setBorderColor(RGBA color) {
    return [color](Layer& layer) {
        ShapeContent* shape = shapeOf(layer);
        if (!shape) return;
        shape->strokeColor = color;
        // Only a width of exactly 0 is replaced: 2 stays 2, while 0 becomes 6.
        if (shape->strokeWidth == 0) shape->strokeWidth = visibleBorderWidth;
    };
}

LayerEditing::Change setBorderWidth(double width) {
    return [width](Layer& layer) {
        ShapeContent* shape = shapeOf(layer);
        if (!shape) return;
        shape->strokeWidth = width;
        // Width 4 on a shape without a border colour adds white; width 0 adds none, and a colour
        // already set is kept.
        if (!shape->strokeColor && width > 0) shape->strokeColor = borderWhite;
    };
}

LayerEditing::Change toggleDash() {
    return [](Layer& layer) {
        // Each layer flips its own flag, so layers that differed before still differ afterwards.
        if (ShapeContent* shape = shapeOf(layer)) shape->dashed = !shape->dashed;
    };
}

LayerEditing::Change setGradient(RGBA start, RGBA end, double angle) {
    return [start, end, angle](Layer& layer) {
        if (ShapeContent* shape = shapeOf(layer))
            shape->fill = Fill::linear({{start, 0}, {end, 1}}, angle);
    };
}

LayerEditing::Change removeFill() {
    return [](Layer& layer) {
        ShapeContent* shape = shapeOf(layer);
        if (!shape) return;
        shape->fill.reset();
        // At width 0 any stored border colour is overwritten with white; a border of another width
        // is left as it is.
        if (shape->strokeWidth == 0) {
            shape->strokeColor = borderWhite;
            shape->strokeWidth = visibleBorderWidth;
        }
    };
}

}  // namespace pelmora::ShapeChanges
