// Acting on the selected layers of the current page as a whole: select all, delete,
// duplicate, nudge with a position readout, align, restack among siblings, make background.

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "editor/ProjectEditor.h"
#include "model/AspectFit.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace {

// How far a duplicate lands from its original, in page points.
constexpr double duplicateOffset = 30;

// Both inputs are standardized first, so a rectangle with a negative width or height still counts
// with its true edges. For instance (0, 0) sized 10 x 10 and (20, 5) sized 10 x 10 give (0, 0)
// sized 30 x 15.
Rect unionOf(const Rect& a, const Rect& b) {
    const Rect x = a.standardized(), y = b.standardized();
    const double minX = std::min(x.minX(), y.minX()), minY = std::min(x.minY(), y.minY());
    const double maxX = std::max(x.maxX(), y.maxX()), maxY = std::max(x.maxY(), y.maxY());
    return Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

// Whole points, halves away from zero, as a plain integer.
std::string formatWholePoints(double value) {
    // The cast to an integer also drops the sign of a negative zero: -0.4 rounds to -0.0 and
    // prints as "0", while -2.5 prints as "-3".
    return fmt::format("{}", static_cast<long long>(std::round(value)));
}

// The layer followed by nothing, or a group's descendants in page order followed by the group.
std::vector<Layer> findSubtree(const Design& page, const Layer& root) {
    std::vector<Layer> subtree;
    if (root.isGroupLayer()) {
        // The ids go into a set first, so that the walk over page.layers decides the order of the
        // result, whatever order findDescendants gives.
        std::set<Uuid> inside;
        for (const Layer& layer : page.findDescendants(root.id)) inside.insert(layer.id);
        for (const Layer& layer : page.layers)
            if (inside.contains(layer.id)) subtree.push_back(layer);
    }
    // The root comes last, which keeps a group behind its descendants when duplicateSelectedLayers
    // inserts the list as one block.
    subtree.push_back(root);
    return subtree;
}

}  // namespace

std::string_view getTitle(AlignMode mode) {
    switch (mode) {
        case AlignMode::left:
            return "Align left";
        case AlignMode::centerHorizontally:
            return "Center horizontally";
        case AlignMode::right:
            return "Align right";
        case AlignMode::top:
            return "Align top";
        case AlignMode::centerVertically:
            return "Center vertically";
        case AlignMode::bottom:
            return "Align bottom";
    }
    // Reached when the value is none of the enumerators; the caller then gets an empty title. The
    // other results view string literals, so they stay valid for the whole run.
    return {};
}

// Looks at each layer's own lock flag. Deleting and nudging ask isEffectivelyLocked for
// themselves, so they do not depend on this filter.
void ProjectEditor::selectAllLayers() {
    std::set<Uuid> ids;
    for (const Layer& layer : getCurrentDesign().layers)
        if (!layer.isLocked) ids.insert(layer.id);
    setSelection(std::move(ids));
}

// Works out the full set of ids before the edit, because the lock and descendant queries need the
// tree as it still stands. The lock is tested on the topmost selected layers, and what lies below
// an unlocked one goes with it.
void ProjectEditor::deleteSelectedLayers() {
    if (selection_.empty()) return;
    const Design& current = getCurrentDesign();
    std::set<Uuid> kept;
    for (const Layer& layer : current.findTopmostSelected(selection_))
        if (!current.isEffectivelyLocked(layer.id)) kept.insert(layer.id);
    const std::set<Uuid> doomed = current.expandWithDescendants(kept);
    // With nothing but locked layers selected, the method stops here: no edit is made and the
    // selection stays.
    if (doomed.empty()) return;
    editCurrentDesign("Delete", [&](Design& page) {
        page.layers.eraseIf([&](const Layer& layer) { return doomed.contains(layer.id); });
        page.normalizeLayerTree();
    });
    // The selection and the image edit mode could still name erased layers, so both are reset once
    // the edit is done.
    setSelection({});
    setImageEditLayerID(std::nullopt);
}

void ProjectEditor::duplicateSelectedLayers() {
    // Taken as copies, since the edit below inserts into the layer list these come from.
    const std::vector<Layer> roots = getCurrentDesign().findTopmostSelected(selection_);
    if (roots.empty()) return;
    std::set<Uuid> copies;
    editCurrentDesign("Duplicate", [&](Design& page) {
        for (const Layer& root : roots) {
            const std::vector<Layer> subtree = findSubtree(page, root);
            std::map<Uuid, Uuid> newIDs;
            // Every layer of the subtree gets its new id before any copy is made. A group follows
            // its children in the list, so a child's new parent id has to be known before the
            // group itself is reached.
            for (const Layer& layer : subtree) newIDs.emplace(layer.id, Uuid::random());
            std::vector<Layer> block;
            block.reserve(subtree.size());
            for (Layer copy : subtree) {
                const bool isRoot = copy.id == root.id;
                copy.id = newIDs.at(copy.id);
                // The root keeps its parentID, so its copy lands in the same group as the
                // original. Descendants are pointed at the copied parents instead; one whose
                // parent is not in the subtree gets no parent.
                if (!isRoot) {
                    const auto parent = copy.parentID ? newIDs.find(*copy.parentID) : newIDs.end();
                    copy.parentID =
                        parent == newIDs.end() ? std::nullopt : std::optional<Uuid>(parent->second);
                }
                // Groups and adjustment layers keep their frames; the offset goes to the layers
                // with content of their own, including those inside a copied group.
                if (!copy.isGroupLayer() && !copy.isAdjustmentLayer()) {
                    copy.frame.origin.x += duplicateOffset;
                    copy.frame.origin.y += duplicateOffset;
                }
                copy.isLocked = false;
                block.push_back(std::move(copy));
            }
            if (!page.findLayerIndex(root.id)) continue;
            // Above the original's clipped layers, unless the original is one of them.
            std::size_t at = page.findInsertIndexAbove(root.id, root.isClipped()).index;
            // Counting up while inserting keeps the block's order: three copies inserted from
            // index 5 take 5, 6 and 7, with the root's copy at 7.
            for (Layer& copy : block) page.layers.insert(at++, std::move(copy));
            // Just the root's copy is noted, so a duplicated group ends up selected as a group and
            // not together with its children.
            copies.insert(newIDs.at(root.id));
        }
        page.normalizeLayerTree();
    });
    setSelection(std::move(copies));
}

// Moves the unlocked layers among the selected ones and their descendants, then shows the top left
// corner of the selection's bounds. The selection is copied at the start so that the edit and the
// readout work on the same ids.
void ProjectEditor::moveSelectedLayersBy(double dx, double dy) {
    if (selection_.empty()) return;
    const std::set<Uuid> selection = selection_;
    std::set<Uuid> moving;
    {
        // The inner block ends the use of this reference before the edit changes the project.
        const Design& current = getCurrentDesign();
        for (const Uuid& id : current.expandWithDescendants(selection))
            if (!current.isEffectivelyLocked(id)) moving.insert(id);
    }
    const std::size_t index = findCurrentDesignIndex();
    commitKeyedEdit("Move", selection, [&](Project& p) {
        if (index >= p.designs.size()) return;
        p.designs.edit(index, [&](Design& page) {
            for (std::size_t i = 0; i < page.layers.size(); ++i) {
                const Layer& layer = page.layers[i];
                // A group is not shifted itself. Its descendants are in the moving set, and
                // updateGroupFrames brings the group frames up to date after the loop.
                if (!moving.contains(layer.id) || layer.isGroupLayer() || layer.isAdjustmentLayer())
                    continue;
                page.layers.edit(i, [&](Layer& l) {
                    l.frame.origin.x += dx;
                    l.frame.origin.y += dy;
                });
            }
            page.updateGroupFrames();
        });
    });

    // Measured after the edit on a freshly fetched page, so the numbers are the new position.
    // Locked selected layers count too, although they did not move. Bounds starting at 12.5 and 40
    // read "X 13  Y 40".
    std::optional<Rect> bounds;
    for (const Layer& layer : getCurrentDesign().layers)
        if (selection.contains(layer.id))
            bounds = bounds ? unionOf(*bounds, layer.frame) : layer.frame.standardized();
    if (!bounds) return;
    showCanvasReadout(
        "X " + formatWholePoints(bounds->minX()) + "  Y " + formatWholePoints(bounds->minY()),
        Point{bounds->maxX(), bounds->maxY()});
}

void ProjectEditor::showCanvasReadout(std::string text, Point point) {
    setCanvasReadout(CanvasReadout{std::move(text), point});
    // A timer left over from an earlier readout would otherwise clear the new text too soon, for
    // instance during a run of quick nudges.
    if (readoutTask_) readoutTask_->cancel();
    // The handle belongs to the editor, so the readout is never cleared on one that is gone.
    readoutTask_ = scheduler_.after(readoutDuration, [this] { setCanvasReadout(std::nullopt); });
}

void ProjectEditor::alignSelectedLayers(AlignMode mode) {
    const std::vector<Layer> selected = getSelectedLayers();
    if (selected.empty()) return;
    // One layer aligns to the page, several to their common bounds. The reference is fixed before
    // any layer moves, so the result does not depend on the order of the layers. Layers spanning x
    // 10 to 30 and 50 to 90 share 10 to 90; aligned right, the first moves to 90 - 20 = 70.
    Rect reference{{0, 0}, getCurrentDesign().size};
    if (selected.size() > 1) {
        reference = selected.front().frame.standardized();
        for (const Layer& layer : selected) reference = unionOf(reference, layer.frame);
    }
    updateDesign("Align", [&](Layer& layer) {
        Rect& frame = layer.frame;
        switch (mode) {
            case AlignMode::left:
                frame.origin.x = reference.minX();
                break;
            case AlignMode::centerHorizontally:
                frame.origin.x = reference.midX() - frame.width() / 2;
                break;
            case AlignMode::right:
                frame.origin.x = reference.maxX() - frame.width();
                break;
            case AlignMode::top:
                frame.origin.y = reference.minY();
                break;
            case AlignMode::centerVertically:
                frame.origin.y = reference.midY() - frame.height() / 2;
                break;
            case AlignMode::bottom:
                frame.origin.y = reference.maxY() - frame.height();
                break;
        }
    });
}

// Restacks the layer among the children of its parent group. After the layer is taken out of the
// list, n is the number of siblings that shall lie below it. Take A, B, C, D with B chosen: i is 1
// and the others are A, C, D. Forward gives n = 2, above C; backward gives 0, the bottom; front
// gives 3, above D.
void ProjectEditor::arrangeLayer(ArrangeKind kind) {
    const std::optional<Layer> layer = getSelectedLayer();
    if (!layer) return;
    const Design& current = getCurrentDesign();
    const std::optional<Uuid> parent = current.findParentGroupID(*layer);
    std::vector<Layer> others = current.findChildLayers(parent);
    const auto self = std::find_if(others.begin(), others.end(),
                                   [&](const Layer& l) { return l.id == layer->id; });
    if (self == others.end()) return;
    const std::size_t i = static_cast<std::size_t>(self - others.begin());
    others.erase(self);
    const std::size_t c = others.size();
    std::size_t n = 0;
    switch (kind) {
        case ArrangeKind::front:
            n = c;
            break;
        case ArrangeKind::forward:
            // The cap keeps the topmost layer in place: with i = 3 and three others, n stays 3.
            n = std::min(i + 1, c);
            break;
        case ArrangeKind::backward:
            // The index is unsigned, so 0 - 1 would wrap to a huge number; the lowest layer stays
            // at 0.
            n = i == 0 ? 0 : i - 1;
            break;
        case ArrangeKind::back:
            n = 0;
            break;
    }
    const std::optional<Uuid> above = n == 0 ? std::nullopt : std::optional<Uuid>(others[n - 1].id);
    editCurrentDesign("Layout", [&](Design& page) { page.moveLayer(layer->id, parent, above); });
}

void ProjectEditor::setAsBackground(const Uuid& layerID) {
    const Design& current = getCurrentDesign();
    const std::optional<Layer> layer = current.findLayer(layerID);
    if (!layer) return;
    // An image is measured by its asset's pixels, so a frame of other proportions does not carry
    // over. Other content, or an image whose asset the library lacks, uses the frame's size.
    Size source = layer->frame.size;
    if (const ImageContent* image = layer->content.get<LayerContent::Image>()) {
        if (const std::optional<Asset> asset = app_.getLibrary().findAsset(image->assetID))
            source = asset->pixelSize();
    }
    const Size page = current.size;
    const Size size = aspectFillSize(source, page);
    editCurrentDesign("Set as background", [&](Design& d) {
        const std::optional<std::size_t> index = d.findLayerIndex(layerID);
        if (!index) return;
        Layer background = d.layers[*index];
        d.layers.erase(*index);
        // Centred on the page, with any excess spilling over evenly: a size of 1333 x 1000 on a
        // 1000 x 1000 page starts at x = -166.5, y = 0.
        background.frame =
            Rect{{page.width / 2 - size.width / 2, page.height / 2 - size.height / 2}, size};
        background.rotation = 0;
        // The layer goes to index 0, below all others, so it can no longer belong to a group or be
        // clipped to another layer.
        background.parentID.reset();
        background.clipped.reset();
        d.layers.insert(0, std::move(background));
        d.normalizeLayerTree();
    });
}

}  // namespace pelmora
