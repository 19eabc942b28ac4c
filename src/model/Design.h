#pragma once
// One design page: a size, a background paint and its layers, bottom first. Groups and
// their members stand in the same flat list; each member names its group in `parentID`.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/CowVector.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/JsonRecord.h"
#include "model/Layer.h"
#include "model/PageGuide.h"
#include "model/TextMeasurer.h"
#include "model/Uuid.h"

namespace pelmora {

// Layer id -> id of the picture asset that becomes its mask (after a change of the canvas
// draws page-wide masks again).
using MaskReplacements = std::map<Uuid, Uuid>;

struct Design {
    Uuid id = Uuid::random();
    std::string name;
    Size size;
    Fill background = Fill::color(RGBA{1, 1, 1, 1});
    CowVector<Layer> layers;  // stacking order: index 0 is drawn first
    double duration = 5;      // seconds
    std::optional<std::vector<PageGuide>> guides;

    // Lookups take the first layer with the id.
    std::optional<Layer> findLayer(const Uuid& layerID) const;
    std::optional<std::size_t> findLayerIndex(const Uuid& layerID) const;

    // A copy in which every text layer's box is refitted to its text: same x, width and
    // vertical centre, the height of the wrapped text plus its padding and 8 % of the font
    // size, rounded up.
    Design fitTextFrames(const TextMeasurer& measurer) const;

    // --- The layer tree -------------------------------------------------------------------
    // A parent link is valid when it names another layer whose first occurrence on the page
    // is a group; any other link leaves the layer at the top level. Every walk below ends
    // at a layer it has already met, so pages whose links loop (as read from a file) are
    // safe to query.

    // Where a new layer goes above another, and whether it must be clipped.
    struct InsertPoint {
        std::size_t index = 0;
        bool clipped = false;
        bool operator==(const InsertPoint&) const = default;
    };

    std::optional<Uuid> findParentGroupID(const Layer& layer) const;
    // The layers whose valid parent is `parentID`, in stacking order; with none, the
    // top-level layers.
    std::vector<Layer> findChildLayers(const std::optional<Uuid>& parentID) const;
    // Depth first: each member in stacking order, then its own descendants.
    std::vector<Layer> findDescendants(const Uuid& groupID) const;
    std::vector<Layer> findLayerWithDescendants(const Uuid& layerID) const;
    std::set<Uuid> expandWithDescendants(const std::set<Uuid>& layerIDs) const;
    // The enclosing groups, nearest first.
    std::vector<Layer> findAncestors(const Uuid& layerID) const;
    bool isEffectivelyVisible(const Uuid& layerID) const;
    bool isEffectivelyLocked(const Uuid& layerID) const;
    // The selected layers none of whose ancestors is selected, in stacking order.
    std::vector<Layer> findTopmostSelected(const std::set<Uuid>& layerIDs) const;
    // The nearest unclipped sibling below a clipped layer.
    std::optional<Layer> findClippingBase(const Uuid& layerID) const;
    // Directly above the layer; above its whole clipping stack unless `joinClipping`, in
    // which case the new layer joins the stack clipped.
    InsertPoint findInsertIndexAbove(const Uuid& layerID, bool joinClipping) const;

    // Each group's frame becomes the union of its non-adjustment members' frames.
    void updateGroupFrames();
    // Valid links without loops, each group's descendants in one run directly below it,
    // no clipped flag on the lowest layer of a sibling list and none set to false, group
    // frames refitted.
    void normalizeLayerTree();
    // Puts the topmost of the selected layers into a new group above the highest of them;
    // none when nothing was selected.
    std::optional<Uuid> groupLayers(const std::set<Uuid>& layerIDs, const std::string& name);
    // Hands the group's members to its parent and removes it.
    void ungroupLayer(const Uuid& groupID);
    // Moves the layer and its descendants into `targetGroupID` (none: the top level), above
    // `aboveID` when given, else at the bottom of the group.
    void moveLayer(const Uuid& layerID, const std::optional<Uuid>& targetGroupID,
                   const std::optional<Uuid>& aboveID);

    // Points the masks of the named layers at their new pictures: the first layer with each id,
    // when it still has a mask. A layer that has gone or lost its mask is left alone.
    void applyMaskReplacements(const MaskReplacements& replacements);

    // --- Background and ruler guides -----------------------------------------------------

    void setBackground(const Fill& fill) { background = fill; }
    // Appends a guide with a new id at the position rounded to whole points (halves away
    // from zero), making the list when absent. A position that is not a finite number adds
    // nothing (it could not be written to the file).
    std::optional<Uuid> addGuide(PageGuide::Axis axis, double position);
    // Removes every guide with the id; no guides left leaves the member absent.
    void removeGuide(const Uuid& guideID);
    void clearGuides() { guides.reset(); }

    bool operator==(const Design&) const = default;
};
PELMORA_RECORD(Design)

}  // namespace pelmora
