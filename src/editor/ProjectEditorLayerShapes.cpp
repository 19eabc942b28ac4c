/*
 * Gives layers rounded corners or a circular shape, with one function per layer and one that hands
 * it to ProjectEditor::updateDesign. Both shapes take their radius from the frame's shorter side.
 */
#include "editor/ProjectEditorLayerShapes.h"

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

bool isCircleSide(double side) { return std::isfinite(side) && side > 0; }

}  // namespace

void toggleRoundedCorners(Layer& layer) {
    // Any radius above zero counts as on, a circle's too, so the first call clears it. From zero,
    // a 300 by 200 frame gets 200 * 0.08 = 16.
    if (layer.cornerRadius > 0) {
        layer.cornerRadius = 0;
    } else {
        layer.cornerRadius = std::min(layer.frame.width(), layer.frame.height()) * roundedCornerShare;
    }
}

void makeCircle(Layer& layer) {
    const double w = layer.frame.width(), h = layer.frame.height();
    // A side of zero (a picture placed from a file without a size) would divide the crop by
    // nothing.
    if (!isCircleSide(w) || !isCircleSide(h)) return;
    const double s = std::min(w, h);
    if (ImageContent* image = layer.content.getMutable<LayerContent::Image>()) {
        const Rect& crop = image->crop;
        // The crop shrinks by the same factors as the frame: at 400 by 200 its width halves and
        // its height stays.
        const double cw = crop.width() * s / w, ch = crop.height() * s / h;
        image->crop = Rect{{crop.midX() - cw / 2, crop.midY() - ch / 2}, {cw, ch}};
    }
    layer.frame = Rect{{layer.frame.midX() - s / 2, layer.frame.midY() - s / 2}, {s, s}};
    layer.cornerRadius = s / 2;
}

void toggleSelectedRoundedCorners(ProjectEditor& editor) {
    editor.updateDesign("Corners", &toggleRoundedCorners);
}

void makeSelectedCircles(ProjectEditor& editor) {
    editor.updateDesign("Circle", &makeCircle);
}

}  // namespace pelmora
