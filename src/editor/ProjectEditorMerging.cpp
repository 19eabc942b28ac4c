// Merging layers into one picture layer, rasterising, and the page-space bounds of layers.

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"
#include "render/BitmapRender.h"
#include "render/FillImage.h"
#include "render/ImageEncoders.h"
#include "render/LayerCompositor.h"
#include "render/LayerEffects.h"
#include "render/LayerRasterizer.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// The longest side a merged picture gets, and the densest scale.
constexpr double kLongestMergedSide = 4096;
constexpr double kLargestMergeScale = 4;
// Upper limit for either side of the pixel crop in renderMerge; a crop that reaches it gives no
// picture.
constexpr double kLargestRenderSide = 20000;

// An absent rectangle counts as nothing added, so a loop can start with no bounds and fold in
// layers that have none.
std::optional<Rect> uniteMergedFrames(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a) return b;
    if (!b) return a;
    const double x0 = std::min(a->minX(), b->minX()), y0 = std::min(a->minY(), b->minY());
    const double x1 = std::max(a->maxX(), b->maxX()), y1 = std::max(a->maxY(), b->maxY());
    return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

// Grows the rectangle by `d` on all four sides: x 10 and width 100 with `d` 5 become x 5 and width
// 110.
Rect outset(const Rect& r, double d) {
    return Rect{{r.minX() - d, r.minY() - d}, {r.width() + 2 * d, r.height() + 2 * d}};
}

// Bounds with an optional rule that leaves out colour layers covering `cover`; `seen` stops
// a walk of groups whose links loop.
std::optional<Rect> boundsOf(const Layer& layer, const Design& page,
                             const std::optional<Rect>& cover, std::set<Uuid>& seen) {
    // An adjustment layer adds no area, so a group that holds nothing else has no bounds either.
    if (layer.isAdjustmentLayer()) return std::nullopt;
    if (cover && layer.isPageFill(*cover)) return std::nullopt;
    if (!layer.isGroupLayer()) return ProjectEditor::frameBounds(layer);
    if (!seen.insert(layer.id).second) return std::nullopt;
    std::optional<Rect> united;
    // Hidden members are skipped here, but the visibility of the layer passed in is not tested;
    // mergeLayers checks that, and its ancestors, before it asks for bounds.
    for (const Layer& member : page.findChildLayers(layer.id))
        if (member.isVisible)
            united = uniteMergedFrames(united, boundsOf(member, page, cover, seen));
    if (!united) return std::nullopt;
    // The group's own effects reach past its members, so their padding comes on top of what each
    // member already added for itself.
    return outset(*united, measurePadding(layer.effects));
}

// Input of one background render, held by value so that renderMerge needs nothing from the editor.
// `rect` is in page units and `scale` is pixels per page unit.
struct MergeJob {
    Design page;
    RenderScope scope;
    double scale = 1;
    Rect rect;
};

// The PNG of the merge rectangle of the temporary page; none when it cannot be made.
std::optional<std::string> renderMerge(const MergeJob& job) {
    const double s = job.scale;
    const Design& page = job.page;
    // The background is made in whole pixels of the scaled page, the same scale at which the
    // layers are drawn and composited.
    const Image background = makeFillImage(page.background, std::round(s * page.size.width),
                                           std::round(s * page.size.height));
    const RenderScope& scope = job.scope;
    const LayerSource source = [&scope, s](const Layer& layer) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayerShared(layer, scope, 0, true, s));
    };
    const Image composite = LayerCompositor::composite(page, background, {}, {}, source, s);
    // The crop's y is counted from the page's bottom edge, while page frames count from the top.
    // On a page 1000 high, a rectangle from y 100 to 300 at scale 2 gives crop y 2 * (1000 - 300)
    // = 1400 and height 400. Rounding out keeps partly covered edge pixels.
    const ImageRect crop =
        ImageRect::make(s * job.rect.minX(), s * (page.size.height - job.rect.maxY()),
                        s * job.rect.width(), s * job.rect.height())
            .roundedOut();
    if (!crop.isFinite() || !(crop.width > 0) || !(crop.height > 0) ||
        !(crop.width < kLargestRenderSide) || !(crop.height < kLargestRenderSide))
        return std::nullopt;
    const std::optional<QImage> picture = renderCGImage(composite, crop);
    if (!picture) return std::nullopt;
    return encodePNG(*picture);
}

}  // namespace

// The margin for effects and moved corners is added before the turn, so the turned box encloses it
// as well. Standardizing first makes the outset grow a frame whose size is negative instead of
// shrinking it.
Rect ProjectEditor::frameBounds(const Layer& layer) {
    double margin = measurePadding(layer.effects);
    // The largest corner offset, rounded up, goes on all four sides, whichever corner was moved.
    if (layer.corners && !layer.corners->isZero())
        margin += std::ceil(layer.corners->getMaxOffset());
    const Rect r = outset(layer.frame.standardized(), margin);
    if (layer.rotation == 0) return r;
    const double a = layer.rotation * M_PI / 180;
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    // Size of the upright box around the turned rectangle, which keeps its centre: 200 by 100
    // turned by 30 degrees needs about 223 by 187.
    const double w = r.width() * c + r.height() * s;
    const double h = r.width() * s + r.height() * c;
    return Rect{{r.midX() - w / 2, r.midY() - h / 2}, {w, h}};
}

std::optional<Rect> ProjectEditor::layerBounds(const Layer& layer, const Design& page) {
    std::set<Uuid> seen;
    return boundsOf(layer, page, std::nullopt, seen);
}

// Like layerBounds, but colour layers that cover `rect` are left out at every depth; a layer made
// of nothing else gives no bounds.
std::optional<Rect> ProjectEditor::contentBounds(const Layer& layer, const Design& page,
                                                 const Rect& rect) {
    std::set<Uuid> seen;
    return boundsOf(layer, page, rect, seen);
}

// Works in three steps: gather the layers and the rectangle, render them in the background, then
// swap them for one picture in a single edit. `done` is called on the early returns, on failure
// and on success alike, and rasterizeSelectedLayers relies on that to go on to its next layer.
void ProjectEditor::mergeLayers(const std::set<Uuid>& ids, const std::string& name,
                                std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    const Design page = getCurrentDesign();
    const std::vector<Layer> roots = page.findTopmostSelected(ids);
    if (roots.empty()) return finish();
    std::set<Uuid> rootIDs;
    for (const Layer& root : roots) rootIDs.insert(root.id);
    // The top root: the highest in the page's stacking order.
    Layer top = roots.front();
    std::size_t topIndex = 0;
    for (const Layer& root : roots)
        if (const auto index = page.findLayerIndex(root.id); index && *index >= topIndex) {
            topIndex = *index;
            top = root;
        }
    // The roots with everything inside them. The set serves twice: to collect what is drawn, and
    // after the render to decide which layers are removed.
    const std::set<Uuid> full = page.expandWithDescendants(rootIDs);
    std::vector<Layer> collected;
    for (const Layer& layer : page.layers)
        if (full.contains(layer.id)) collected.push_back(layer);

    std::optional<Rect> united;
    // A root that is hidden, or lies in a hidden group, does not widen the rectangle, yet it stays
    // in `full`.
    for (const Layer& root : roots) {
        if (!root.isVisible) continue;
        const std::vector<Layer> ancestors = page.findAncestors(root.id);
        if (!std::all_of(ancestors.begin(), ancestors.end(),
                         [](const Layer& a) { return a.isVisible; }))
            continue;
        united = uniteMergedFrames(united, layerBounds(root, page));
    }
    if (!united) return finish();
    // Cut to the page and widened to whole units: bounds from -12.5 to 240.2 on a page 300 wide
    // become 0 to 241.
    const double x0 = std::floor(std::max(united->minX(), 0.0));
    const double y0 = std::floor(std::max(united->minY(), 0.0));
    const double x1 = std::ceil(std::min(united->maxX(), page.size.width));
    const double y1 = std::ceil(std::min(united->maxY(), page.size.height));
    const Rect rect{{x0, y0}, {x1 - x0, y1 - y0}};
    // Also ends here when the layers lie wholly off the page, since the width or height is then
    // zero or negative.
    if (!(rect.width() >= 1) || !(rect.height() >= 1)) return finish();

    // As dense as the densest picture in the merge, within the caps.
    double density = 1;
    for (const Layer& layer : collected) {
        const ImageContent* image = layer.content.get<LayerContent::Image>();
        if (!image) continue;
        const std::optional<Asset> asset = app_.getLibrary().findAsset(image->assetID);
        if (!asset || asset->pixelWidth <= 0) continue;
        // Source pixels per page unit: a picture 2000 pixels wide, cropped to half and shown 250
        // units wide, has 0.5 * 2000 / 250 = 4. A frame narrower than one unit counts as one,
        // which avoids dividing by nearly zero.
        const double pixels = image->crop.width() * double(asset->pixelWidth);
        const double d = layer.frame.width() < 1 ? pixels : pixels / layer.frame.width();
        if (std::isfinite(d)) density = std::max(density, d);
    }
    // The side limit can push the scale below 1: a rectangle 8192 units long is drawn at 4096 /
    // 8192 = 0.5.
    const double scale = std::min(
        {density, kLongestMergedSide / std::max(rect.width(), rect.height()), kLargestMergeScale});

    MergeJob job;
    job.page.id = Uuid::random();
    job.page.name = page.name;
    job.page.size = page.size;
    // Transparent, so that places no merged layer covers stay see-through in the PNG.
    job.page.background = Fill::color({0, 0, 0, 0});
    job.page.duration = 5;
    for (Layer layer : collected) {
        // The groups around a root are not on the temporary page, so its parent link is cut;
        // deeper members keep theirs, as their groups come along.
        if (rootIDs.contains(layer.id)) {
            layer.parentID.reset();
            if (layer.isClipped()) {
                // A clipped root stays clipped only if its base is a merged root too; otherwise
                // the base would be absent from the temporary page.
                const std::optional<Layer> base = page.findClippingBase(layer.id);
                if (!base || !rootIDs.contains(base->id)) layer.clipped.reset();
            }
        }
        job.page.layers.push_back(layer);
    }
    job.scope = makeRenderScope();
    job.scale = scale;
    job.rect = rect;

    Layer merged = makePlainLayer(roots.size() > 1 ? top.name + " (merged)" : top.name,
                                  LayerContent::image({}), rect);
    // A single root hands its blend mode on to the picture. Several roots have already been
    // blended with one another, so their picture goes on as normal.
    merged.blend = roots.size() == 1 ? top.blend : BlendMode::normal;
    merged.parentID = page.findParentGroupID(top);
    if (top.isClipped()) merged.clipped = true;

    // The page and the top root are remembered by id, not by position, because the project can
    // change while the picture is being rendered.
    runInBackground(
        [job = std::move(job)] { return renderMerge(job); },
        [this, pageID = page.id, topID = top.id, topName = top.name, full, name, merged,
         done = std::move(done)](std::optional<std::string> png) mutable {
            const auto finish = [&done] {
                if (done) done();
            };
            const auto fail = [&] {
                app_.showToast(std::string(mergeFailedMessage), Toast::Style::error);
                finish();
            };
            if (!png) return fail();
            // The page or the top root may be gone by now: then nothing changes.
            const auto pageIndex = std::find_if(project_.designs.begin(), project_.designs.end(),
                                                [&](const Design& d) { return d.id == pageID; });
            if (pageIndex == project_.designs.end() || !pageIndex->findLayerIndex(topID))
                return fail();
            // The picture enters the library before the edit begins, so the merged layer can refer
            // to an asset that exists.
            const std::optional<Asset> asset = app_.getLibrary().addData(
                *png, AssetKind::image, topName, "png", AssetOrigin::edited("merge"), {});
            if (!asset) return fail();
            merged.content = LayerContent::image({asset->id});
            editProject(name, [&](Project& p) {
                for (std::size_t i = 0; i < p.designs.size(); ++i) {
                    if (p.designs[i].id != pageID) continue;
                    Design& d = p.designs.mutableAt(i);
                    const std::optional<std::size_t> at = d.findLayerIndex(topID);
                    if (!at) return;
                    // Inserted while the top root still marks the place, then the merged layers
                    // are dropped. With A, B, C and a merge of B and C, the list becomes A, B, C,
                    // M and then A, M.
                    d.layers.insert(*at + 1, merged);
                    CowVector<Layer> kept;
                    for (const Layer& layer : d.layers)
                        if (!full.contains(layer.id)) kept.push_back(layer);
                    d.layers = kept;
                    d.normalizeLayerTree();
                }
            });
            setSelection({merged.id});
            finish();
        });
}

void ProjectEditor::mergeSelectedLayers() {
    const Design& page = getCurrentDesign();
    const std::vector<Layer> roots = page.findTopmostSelected(getSelection());
    std::set<Uuid> ids;
    for (const Layer& root : roots) ids.insert(root.id);
    // Two or more topmost layers are merged as they are.
    if (roots.size() == 1) {
        // A single layer merges down into its sibling below.
        const std::vector<Layer> siblings = page.findChildLayers(page.findParentGroupID(roots[0]));
        // Starts at 1 because the lowest sibling has nothing below it; `ids` then keeps one entry
        // and the size check below ends the call.
        for (std::size_t i = 1; i < siblings.size(); ++i)
            if (siblings[i].id == roots[0].id) ids.insert(siblings[i - 1].id);
    }
    if (ids.size() < 2) return;
    mergeLayers(ids, "Merge layers");
}

void ProjectEditor::mergeVisibleLayers() {
    const Design& page = getCurrentDesign();
    std::set<Uuid> ids;
    // Only top-level layers are listed; mergeLayers brings in the contents of groups itself.
    for (const Layer& layer : page.findChildLayers(std::nullopt)) {
        if (!layer.isVisible) continue;
        if (layer.isClipped()) {
            const std::optional<Layer> base = page.findClippingBase(layer.id);
            // A clipped layer whose base is missing or not visible is left out of the merge.
            if (!base || !page.isEffectivelyVisible(base->id)) continue;
        }
        ids.insert(layer.id);
    }
    if (ids.size() < 2) return;
    mergeLayers(ids, "Merge visible");
}

void ProjectEditor::rasterizeSelectedLayers() {
    std::vector<Uuid> queue;
    // Pictures and adjustment layers are passed over; a group goes through and becomes one
    // picture.
    for (const Layer& root : getCurrentDesign().findTopmostSelected(getSelection()))
        if (!root.isImageLayer() && !root.isAdjustmentLayer()) queue.push_back(root.id);
    if (queue.empty()) return;
    // One after the other, each its own entry.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, queue,
             weak = std::weak_ptr<std::function<void(std::size_t)>>(next)](std::size_t i) {
        if (i >= queue.size()) return;
        // The function holds only a weak link to itself, as a strong one would form a cycle that
        // is never freed. The locked pointer is handed to the next callback.
        const auto self = weak.lock();
        // The next layer starts when this merge calls back, also after a failure, so one failed
        // layer does not hold up the rest.
        mergeLayers({queue[i]}, "Rasterize", [self, i] {
            if (self) (*self)(i + 1);
        });
    };
    // The chain keeps itself alive through the pending merge's callback.
    mergeLayers({queue[0]}, "Rasterize", [next] { (*next)(1); });
}

}  // namespace pelmora
