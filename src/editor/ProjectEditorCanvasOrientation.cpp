// Trim, quarter turns and mirrors of the whole page. Each layer keeps its own size; only its
// place, turn and mirroring change. Page-wide masks are drawn again first.

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

// An empty `a` means nothing has been gathered yet, so `b` starts the union as it is. After that
// the result is the smallest rectangle holding both: 0 to 10 and 30 to 40 give 0 to 40, gap
// included.
std::optional<Rect> unite(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    const double x0 = std::min(a->minX(), b.minX()), y0 = std::min(a->minY(), b.minY());
    const double x1 = std::max(a->maxX(), b.maxX()), y1 = std::max(a->maxY(), b.maxY());
    return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

// The whole pixels the page's visible content covers within `pageRect`; none when nothing
// visible lies inside it.
std::optional<Rect> findTrimRect(const Design& page, const Rect& pageRect) {
    std::optional<Rect> united;
    for (const Layer& layer : page.findChildLayers(std::nullopt)) {
        if (!page.findLayer(layer.id) || !layer.isVisible) continue;
        const std::vector<Layer> ancestors = page.findAncestors(layer.id);
        // A layer inside a hidden group does not count, even when its own flag says visible, so
        // every group above it is checked.
        if (!std::all_of(ancestors.begin(), ancestors.end(),
                         [](const Layer& group) { return group.isVisible; }))
            continue;
        const std::optional<Rect> bounds = ProjectEditor::contentBounds(layer, page, pageRect);
        if (bounds) united = unite(united, bounds->standardized());
    }
    if (!united) return std::nullopt;
    // Clipped to the page first, then rounded outwards so that a partly covered pixel is kept:
    // content from 10.4 to 20.2 gives 10 to 21.
    const double x0 = std::floor(std::max(united->minX(), pageRect.minX()));
    const double y0 = std::floor(std::max(united->minY(), pageRect.minY()));
    const double x1 = std::ceil(std::min(united->maxX(), pageRect.maxX()));
    const double y1 = std::ceil(std::min(united->maxY(), pageRect.maxY()));
    // Content wholly off the page ends up with a negative side: from 120 to 150 on a page 100
    // wide, x0 is 120 and x1 is 100. Written as negated tests so that a NaN side is refused too.
    if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return std::nullopt;
    return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

}  // namespace

// Crops the page to its visible content. With nothing visible, or content already filling the
// page, no edit is made, but `done` still runs so the caller can go on.
void ProjectEditor::trimCanvas(std::function<void()> done) {
    const Design& page = getCurrentDesign();
    const Rect P{{0, 0}, page.size};
    const std::optional<Rect> C = findTrimRect(page, P);
    if (!C || *C == P) {
        if (done) done();
        return;
    }
    // The change may run after this method has returned, once masks are drawn in the background.
    // It therefore captures copies of the rectangles and takes the page to edit as its argument.
    const Rect c = *C;
    transformCanvas(
        CanvasTransform::translation(-c.minX(), -c.minY()), c.width(), c.height(),
        makeCanvasCommit(
            "Trim",
            [c, P](Design& d, const MaskReplacements& masks) {
                d.size = c.size;
                const Rect whole{{0, 0}, c.size};
                for (std::size_t i = 0; i < d.layers.size(); ++i)
                    d.layers.edit(i, [&](Layer& layer) {
                        // Adjustment layers, and colour layers that cover exactly the old page,
                        // are fitted to the new page instead of being shifted. Shifting them would
                        // leave their frame at the old size, with a negative origin.
                        if (layer.isAdjustmentLayer() ||
                            (layer.content.is<LayerContent::Color>() && layer.frame == P)) {
                            layer.frame = whole;
                        } else {
                            // The content's corner becomes the new origin: with c.minX() at 40, a
                            // layer at x 55 moves to 15.
                            layer.frame.origin.x -= c.minX();
                            layer.frame.origin.y -= c.minY();
                        }
                    });
                if (d.guides)
                    for (PageGuide& guide : *d.guides)
                        guide.position -=
                            guide.axis == PageGuide::Axis::horizontal ? c.minY() : c.minX();
                // The masks arrive already drawn for the new page, so they must go in with the
                // same edit that moves the layers. The group frames are updated last, when the
                // layers are in place.
                d.applyMaskReplacements(masks);
                d.updateGroupFrames();
            },
            true, std::move(done)));
}

// W and H are the sides before the turn throughout, so the new page is H wide and W high.
void ProjectEditor::rotateCanvas(bool clockwise, std::function<void()> done) {
    const Size size = getCurrentDesign().size;
    const double W = size.width, H = size.height;
    transformCanvas(
        CanvasTransform::quarterTurn(clockwise, W, H), H, W,
        makeCanvasCommit(
            clockwise ? "Rotate canvas 90° CW" : "Rotate canvas 90° CCW",
            [clockwise, W, H](Design& d, const MaskReplacements& masks) {
                d.size = {H, W};
                for (std::size_t i = 0; i < d.layers.size(); ++i) {
                    // Groups are not turned themselves; updateGroupFrames runs once the layers
                    // have their new places.
                    if (d.layers[i].isGroupLayer()) continue;
                    d.layers.edit(i, [&](Layer& layer) {
                        if (layer.isAdjustmentLayer()) {
                            layer.frame = {{0, 0}, {H, W}};
                            return;
                        }
                        const double w = layer.frame.width(), h = layer.frame.height();
                        const double mx = layer.frame.midX(), my = layer.frame.midY();
                        // Only the centre is carried round the page; the frame keeps its width and
                        // height, and `rotation` holds the turn. On a 200 by 100 page a centre at
                        // (50, 20) goes to (80, 50) clockwise or (20, 150) counter-clockwise.
                        const Point centre = clockwise ? Point{H - my, mx} : Point{my, W - mx};
                        // Back from centre to corner: a 40 by 10 frame centred at (80, 50) starts
                        // at (60, 45).
                        layer.frame.origin = {centre.x - w / 2, centre.y - h / 2};
                        // No wrapping: four turns read 360 more.
                        layer.rotation += clockwise ? 90 : -90;
                    });
                }
                if (d.guides)
                    for (PageGuide& guide : *d.guides) {
                        // A quarter turn swaps the guide's axis as well as its position. A
                        // horizontal guide at 30 on a page 100 high becomes a vertical one at 70
                        // clockwise, or at 30 counter-clockwise, matching the mapping of the layer
                        // centres.
                        const double p = guide.position;
                        if (guide.axis == PageGuide::Axis::horizontal) {
                            guide.axis = PageGuide::Axis::vertical;
                            guide.position = clockwise ? H - p : p;
                        } else {
                            guide.axis = PageGuide::Axis::horizontal;
                            guide.position = clockwise ? p : W - p;
                        }
                    }
                d.applyMaskReplacements(masks);
                d.updateGroupFrames();
            },
            true, std::move(done)));
}

// The page keeps its size, so the commit is made with `fit` off and the view stays as it is.
void ProjectEditor::flipCanvas(bool horizontal, std::function<void()> done) {
    const Size size = getCurrentDesign().size;
    const double W = size.width, H = size.height;
    transformCanvas(
        CanvasTransform::mirror(horizontal, W, H), W, H,
        makeCanvasCommit(
            horizontal ? "Flip canvas horizontal" : "Flip canvas vertical",
            [horizontal, W, H](Design& d, const MaskReplacements& masks) {
                for (std::size_t i = 0; i < d.layers.size(); ++i) {
                    // Adjustment layers can be left alone here, unlike in a turn, because the page
                    // rectangle they are given elsewhere is the same after a mirror.
                    if (d.layers[i].isGroupLayer() || d.layers[i].isAdjustmentLayer()) continue;
                    d.layers.edit(i, [&](Layer& layer) {
                        if (horizontal) {
                            // The old right edge becomes the new left edge: on a page 200 wide, a
                            // layer at 30 with width 50 ends at 80 and so moves to 120.
                            layer.frame.origin.x = W - (layer.frame.minX() + layer.frame.width());
                            layer.flipX = !layer.flipX;
                        } else {
                            layer.frame.origin.y = H - (layer.frame.minY() + layer.frame.height());
                            layer.flipY = !layer.flipY;
                        }
                        // A mirror reverses the sense of a turn, so 30 degrees becomes -30;
                        // flipping twice gives back the old value.
                        layer.rotation = -layer.rotation;
                    });
                }
                // A horizontal flip changes x only, so it moves the vertical guides and leaves the
                // horizontal ones, and the other way round for a vertical flip.
                const PageGuide::Axis across =
                    horizontal ? PageGuide::Axis::vertical : PageGuide::Axis::horizontal;
                if (d.guides)
                    for (PageGuide& guide : *d.guides)
                        if (guide.axis == across)
                            guide.position = (horizontal ? W : H) - guide.position;
                d.applyMaskReplacements(masks);
                d.updateGroupFrames();
            },
            false, std::move(done)));
}

}  // namespace pelmora
