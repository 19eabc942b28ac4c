// Canvas size (room added or taken around the content) and Image size (everything scaled).

#include <cmath>

#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

// The limit is tested on the rounded side, the value the page would really get. Zero or a negative
// side is therefore not refused: it counts as 1.
bool isUsableSide(double side) {
    return std::isfinite(side) &&
           ProjectEditor::normalizePageSide(side) <= ProjectEditor::largestPageSide;
}

// A horizontal guide's position is measured down the page, so it takes dy; a vertical one takes
// dx.
void moveGuides(Design& page, double dx, double dy) {
    if (!page.guides) return;
    for (PageGuide& guide : *page.guides)
        guide.position += guide.axis == PageGuide::Axis::horizontal ? dy : dx;
}

}  // namespace

double ProjectEditor::normalizePageSide(double side) {
    // std::round takes halves away from zero: 2.5 gives 3, 0.4 gives 0 and then 1.
    return std::max(std::round(side), 1.0);
}

// The anchor is the share of the added or removed room that falls left of and above the content: 0
// keeps the top left corner in place, 0.5 keeps the centre, 1 keeps the bottom right. `done` runs
// on the refused paths as well.
void ProjectEditor::resizeCanvas(double width, double height, double anchorX, double anchorY,
                                 std::function<void()> done) {
    if (!isUsableSide(width) || !isUsableSide(height)) {
        app_.showToast(std::string(pageSizeRefusedMessage), Toast::Style::error);
        if (done) done();
        return;
    }
    if (!std::isfinite(anchorX) || !std::isfinite(anchorY)) {
        refuseNonFinite();
        if (done) done();
        return;
    }
    const Size old = getCurrentDesign().size;
    const double newW = normalizePageSide(width), newH = normalizePageSide(height);
    // From 100 to 160 wide with anchor 0.5 the content moves 30 right; from 100 to 60 it moves 20
    // left. Rounding keeps the shift in whole pixels, so layers on the pixel grid stay on it.
    const double dx = std::round(anchorX * (newW - old.width));
    const double dy = std::round(anchorY * (newH - old.height));
    transformCanvas(CanvasTransform::translation(dx, dy), newW, newH,
                    makeCanvasCommit(
                        "Canvas size",
                        [newW, newH, dx, dy](Design& page, const MaskReplacements& masks) {
                            page.size = {newW, newH};
                            for (std::size_t i = 0; i < page.layers.size(); ++i) {
                                if (page.layers[i].isGroupLayer()) continue;
                                page.layers.edit(i, [&](Layer& layer) {
                                    // An adjustment layer is made to cover the whole new page;
                                    // moving it by dx and dy would leave it at the old size.
                                    if (layer.isAdjustmentLayer()) {
                                        layer.frame = {{0, 0}, {newW, newH}};
                                    } else {
                                        layer.frame.origin.x += dx;
                                        layer.frame.origin.y += dy;
                                    }
                                });
                            }
                            moveGuides(page, dx, dy);
                            page.applyMaskReplacements(masks);
                            page.normalizeLayerTree();
                            page.updateGroupFrames();
                        },
                        true, std::move(done)));
}

// Scales the layers and guides with the page in one edit made at once; it does not go through
// transformCanvas, and so draws no masks again.
void ProjectEditor::resizeImage(double width, double height) {
    if (!isUsableSide(width) || !isUsableSide(height)) {
        app_.showToast(std::string(pageSizeRefusedMessage), Toast::Style::error);
        return;
    }
    // A copy taken before the edit: the guide factors below need the old sides after page.size has
    // been overwritten.
    const Size old = getCurrentDesign().size;
    const double newW = normalizePageSide(width), newH = normalizePageSide(height);
    const Rect from{{0, 0}, old}, to{{0, 0}, {newW, newH}};
    const bool applied = editDesign(getCurrentDesign().id, "Image size", [&](Design& page) {
        page.size = {newW, newH};
        std::vector<Layer> placed;
        // This filter must pick out the same layers as the second loop's last branch, and
        // transformLayers must return one layer for each given. Otherwise `next` falls out of step
        // and layers are written over one another.
        for (const Layer& layer : page.layers)
            if (!layer.isGroupLayer() && !layer.isAdjustmentLayer()) placed.push_back(layer);
        placed = transformLayers(placed, from, to, 0);
        std::size_t next = 0;
        for (std::size_t i = 0; i < page.layers.size(); ++i) {
            const Layer& layer = page.layers[i];
            if (layer.isGroupLayer()) continue;
            if (layer.isAdjustmentLayer()) {
                page.layers.edit(i, [&](Layer& l) { l.frame = to; });
            } else {
                // Taken in page order, so each comes back at the position it left.
                page.layers.edit(i, [&](Layer& l) { l = placed[next++]; });
            }
        }
        // Each guide scales along the direction it is measured in: a horizontal guide at 50 goes
        // to 150 when the height grows from 100 to 300.
        if (page.guides)
            for (PageGuide& guide : *page.guides)
                guide.position *= guide.axis == PageGuide::Axis::horizontal ? newH / old.height
                                                                            : newW / old.width;
        page.updateGroupFrames();
    });
    // The request is a counter, raised only when the edit took effect, so a refused edit leaves
    // the view alone.
    if (applied) setFitRequest(fitRequest_ + 1);
}

}  // namespace pelmora
