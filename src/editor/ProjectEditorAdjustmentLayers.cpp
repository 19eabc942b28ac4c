// Adjustment layers, gradient colour layers and smart filters: the members, and the changes by
// id of ProjectEditorAdjustmentLayers.h.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorAdjustmentLayers.h"

namespace pelmora {
namespace {

// Builds new layers and filters from the current selection or a drag, and changes existing ones by
// id. The add methods assemble a layer outside the document, insert it inside one
// editCurrentDesign call, and select it by its id afterwards. The live methods capture the current
// page's index, then find the layer again by id in the project that applyLiveEdit hands them. The
// free functions at the end go through updateLayer instead. An id that no longer matches generally
// means that nothing is changed, not that an error is raised.
bool isFinitePoint(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Puts `layer` directly above `anchorID` on the page, in its group, clipped when it joins
// the anchor's clipping run; on top of the page when the anchor is not there.
void placeAbove(Design& page, Layer layer, const std::optional<Uuid>& anchorID) {
    // A copy of the anchor, so that its id and group can still be read while the page's list
    // changes.
    const std::optional<Layer> anchor = anchorID ? page.findLayer(*anchorID) : std::nullopt;
    if (!anchor) {
        layer.parentID.reset();
        page.layers.push_back(std::move(layer));
    } else {
        const Design::InsertPoint at = page.findInsertIndexAbove(anchor->id, true);
        layer.parentID = page.findParentGroupID(*anchor);
        // A layer outside a clipping run stores no value here rather than false.
        layer.clipped = at.clipped ? std::optional<bool>(true) : std::nullopt;
        page.layers.insert(std::min(at.index, page.layers.size()), std::move(layer));
    }
    // Runs after either insertion, once parentID is set, because the tree is rebuilt from the list
    // and the parent links together.
    page.normalizeLayerTree();
}

// The layer with the id on the current page, changed inside a live edit.
void editLayerOnPage(Project& p, std::size_t pageIndex, const Uuid& layerID,
                     const std::function<void(Layer&)>& change) {
    // The index was taken before the edit began, so it is checked against the project actually
    // being changed.
    if (pageIndex >= p.designs.size()) return;
    const std::optional<std::size_t> at = p.designs[pageIndex].findLayerIndex(layerID);
    if (!at) return;
    p.designs.edit(pageIndex, [&](Design& page) { page.layers.edit(*at, change); });
}

}  // namespace

// Starts from the kind's defaults and moves one setting for five of the kinds; the others keep
// makeDefault unchanged. A gamma of 1 would leave levels without effect, hence 1.1.
AdjustmentLayerContent ProjectEditor::makeNewAdjustmentContent(AdjustmentKind kind) {
    AdjustmentLayerContent content = AdjustmentLayerContent::makeDefault(kind);
    switch (kind) {
        case AdjustmentKind::brightnessContrast:
            content.adjustments.contrast = 0.1;
            break;
        case AdjustmentKind::levels:
            content.adjustments.levels.gamma = 1.1;
            break;
        case AdjustmentKind::curves:
            // A gentle S: 0.25 drops to 0.2 and 0.75 rises to 0.8 while the ends and the middle
            // stay put, which adds contrast without moving mid-grey.
            content.adjustments.curves.rgb = {{0, 0}, {0.25, 0.2}, {0.5, 0.5}, {0.75, 0.8}, {1, 1}};
            break;
        case AdjustmentKind::exposure:
            content.adjustments.exposure = 0.3;
            break;
        case AdjustmentKind::vibrance:
            content.adjustments.vibrance = 0.3;
            break;
        default:
            break;
    }
    return content;
}

void ProjectEditor::addAdjustmentLayer(AdjustmentKind kind) {
    const std::string title(getTitle(kind));
    const Design& current = getCurrentDesign();
    Layer layer;
    layer.name = title;
    layer.content = LayerContent::adjustment(makeNewAdjustmentContent(kind));
    layer.frame = Rect{{0, 0}, current.size};
    const Uuid layerID = layer.id;
    // Read before the edit, since the selection is replaced by the new layer at the end.
    const std::optional<Layer> selected = getSelectedLayer();

    editCurrentDesign("New " + title + " layer", [&](Design& page) {
        // The group is looked up again in the page being edited. When it is not found, placeAbove
        // takes over and, finding no anchor either, puts the layer on top of the page.
        const std::optional<std::size_t> groupIndex =
            selected && selected->isGroupLayer() ? page.findLayerIndex(selected->id) : std::nullopt;
        if (groupIndex) {
            // At the group's own index: just below its entry, the topmost member.
            layer.parentID = selected->id;
            // With the group at index 5, the layer takes index 5 and the group's entry moves to 6.
            page.layers.insert(*groupIndex, layer);
            page.normalizeLayerTree();
        } else {
            placeAbove(page, layer, selected ? std::optional<Uuid>(selected->id) : std::nullopt);
        }
    });
    setSelection({layerID});
    setProTab(ProTab::layers);
}

void ProjectEditor::adjustLayerLive(const Uuid& layerID, std::string_view name,
                                    const std::function<void(AdjustmentLayerContent&)>& change) {
    // Tested first so that an unknown id does not start a live edit at all.
    if (!getCurrentDesign().findLayerIndex(layerID)) return;
    const std::size_t pageIndex = findCurrentDesignIndex();
    applyLiveEdit(name, [&](Project& p) {
        editLayerOnPage(p, pageIndex, layerID, [&](Layer& layer) {
            // The pointer is null when the layer holds another kind of content, and change is then
            // not called.
            if (auto* content = layer.content.getMutable<LayerContent::Adjustment>())
                change(*content);
        });
    });
}

// Builds the layer without touching the document. The colour is opaque as given at the start of
// the drag and fades to the same colour with zero alpha, so only transparency varies along it.
Layer ProjectEditor::makeGradientLayer(bool radial, const Point& start, const Point& end,
                                       const RGBA& color, const Size& page) {
    RGBA clear = color;
    clear.a = 0;
    Layer layer;
    if (radial) {
        // The drag's length is the radius, at least 4 so that a plain click still gives a visible
        // disc. A drag from (100, 100) to (130, 140) gives r = 50 and a frame at (50, 50)
        // measuring 100 by 100.
        const double r = std::max(std::hypot(end.x - start.x, end.y - start.y), 4.0);
        layer.name = "Radial gradient";
        layer.content = LayerContent::color(Fill::radial({{color, 0}, {clear, 5.0 / 6.0}}));
        layer.frame = Rect{{start.x - r, start.y - r}, {2 * r, 2 * r}};
        return layer;
    }
    // The drag's direction measured in page fractions, so that a drag from corner to corner
    // follows the diagonal whatever the page's shape.
    const double w = page.width > 0 ? page.width : 1;
    const double h = page.height > 0 ? page.height : 1;
    // On a 200 by 100 page, a drag from (0, 0) to (200, 100) becomes atan2(1, 1), or 45 degrees,
    // although its angle in page units is about 27.
    const double a = std::atan2((end.y - start.y) / h, (end.x - start.x) / w);
    const Point axis{std::cos(a) * w, std::sin(a) * h};
    const Point axisStart{w / 2 - axis.x / 2, h / 2 - axis.y / 2};
    const double length2 = std::max(axis.x * axis.x + axis.y * axis.y, 0.000001);
    // Gives a point's position along the axis, which is centred on the page, as a fraction from 0
    // to 1. On a 200 by 100 page, a level drag from x = 50 to x = 150 gives stops at 0.25 and
    // 0.75.
    const auto project = [&](const Point& p) {
        const double t = (axis.x * (p.x - axisStart.x) + axis.y * (p.y - axisStart.y)) / length2;
        return std::clamp(t, 0.0, 1.0);
    };
    const double t0 = project(start);
    const double t1 = project(end);
    const double p0 = std::min(t0, t1);
    double p1 = std::max(t0, t1);
    // A click at the page's centre projects both ends to 0.5, so the second stop moves to 0.501.
    if (p1 == p0) p1 = std::min(p0 + 0.001, 1.0);
    layer.name = "Gradient";
    layer.content =
        LayerContent::color(Fill::linear({{color, p0}, {clear, p1}}, a * 180 / std::numbers::pi));
    layer.frame = Rect{{0, 0}, page};
    return layer;
}

void ProjectEditor::addGradientLayer(bool radial, const Point& start, const Point& end,
                                     const RGBA& color) {
    // NaN would pass through the max and clamp calls of makeGradientLayer and end up in the frame
    // or the stops.
    if (!isFinitePoint(start) || !isFinitePoint(end)) return;
    Layer layer = makeGradientLayer(radial, start, end, color, getCurrentDesign().size);
    const Uuid layerID = layer.id;
    const std::optional<Layer> selected = getSelectedLayer();
    editCurrentDesign("Gradient", [&](Design& page) {
        // Unlike a new adjustment layer, the gradient goes above a selected group, not inside it.
        placeAbove(page, layer, selected ? std::optional<Uuid>(selected->id) : std::nullopt);
    });
    setSelection({layerID});
}

void ProjectEditor::addSmartFilter(SmartFilterKind kind) {
    std::set<Uuid> targets;
    // Groups and adjustment layers in a mixed selection are skipped silently; the message appears
    // only when nothing else is selected.
    for (const Layer& layer : getSelectedLayers())
        if (!layer.isGroupLayer() && !layer.isAdjustmentLayer()) targets.insert(layer.id);
    if (targets.empty()) {
        app_.showToast(std::string(selectLayerToFilterMessage), Toast::Style::info);
        return;
    }
    editCurrentDesign(getDisplayName(kind), [&](Design& page) {
        // Changing filters neither adds nor removes layers, so the indexes stay valid throughout
        // the loop. All targets change within one edit.
        for (std::size_t i = 0; i < page.layers.size(); ++i) {
            if (!targets.contains(page.layers[i].id)) continue;
            page.layers.edit(i, [&](Layer& layer) {
                if (!layer.filters) layer.filters.emplace();
                layer.filters->push_back(SmartFilter::make(kind));
            });
        }
    });
    setProTab(ProTab::filters);
}

void ProjectEditor::updateSmartFilterLive(const Uuid& layerID, const Uuid& filterID,
                                          std::string_view name,
                                          const std::function<void(SmartFilter&)>& change) {
    if (!getCurrentDesign().findLayerIndex(layerID)) return;
    const std::size_t pageIndex = findCurrentDesignIndex();
    applyLiveEdit(name, [&](Project& p) {
        editLayerOnPage(p, pageIndex, layerID, [&](Layer& layer) {
            if (!layer.filters) return;
            // Stops at the first filter with the id; without a match, change is never called.
            for (SmartFilter& filter : *layer.filters) {
                if (filter.id != filterID) continue;
                change(filter);
                return;
            }
        });
    });
}

// Replaces the layer's content as a whole, so settings missing from the given content are not
// merged from the old one.
void setAdjustmentLayerContent(ProjectEditor& editor, const Uuid& layerID,
                               const AdjustmentLayerContent& content) {
    editor.updateLayer(layerID, getTitle(content.kind),
                       [&](Layer& layer) { layer.content = LayerContent::adjustment(content); });
}

void appendSmartFilter(ProjectEditor& editor, const Uuid& layerID, const SmartFilter& filter) {
    editor.updateLayer(layerID, getDisplayName(filter.kind), [&](Layer& layer) {
        if (!layer.filters) layer.filters.emplace();
        // The filter is stored as passed, keeping its id, which later changes and deletion use to
        // find it.
        layer.filters->push_back(filter);
    });
}

void changeSmartFilter(ProjectEditor& editor, const Uuid& layerID, const Uuid& filterID,
                       const SmartFilterSettings& settings) {
    editor.updateLayer(layerID, "Filter", [&](Layer& layer) {
        if (!layer.filters) return;
        const auto it = std::find_if(layer.filters->begin(), layer.filters->end(),
                                     [&](const SmartFilter& f) { return f.id == filterID; });
        // A filter that is no longer in the list leaves the layer as it was.
        if (it != layer.filters->end()) applySmartFilterSettings(*it, settings);
    });
}

void deleteSmartFilter(ProjectEditor& editor, const Uuid& layerID, const Uuid& filterID) {
    editor.updateLayer(layerID, "Delete filter",
                       [&](Layer& layer) { removeSmartFilter(layer, filterID); });
}

}  // namespace pelmora
