#pragma once
// The layer tree of the current page changed by id from plain values, as the agent's layer
// tools and the screenshot scenes give them: one layer's settings (its switches, clipping,
// pass-through, name and geometry), a layer moved into a group or to the page, and a layer
// put directly above another. Each is one edit of the current page.

#include <optional>
#include <string>
#include <string_view>

#include "model/BlendMode.h"
#include "model/Design.h"
#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Each member given replaces the layer's own. The geometry (frame sides and rotation) does
// not reach groups and adjustment layers; pass-through only reaches groups.
struct LayerPropertiesChange {
    std::optional<BlendMode> blend;
    std::optional<double> opacity;  // clamped to 0...1
    std::optional<bool> visible;
    std::optional<bool> locked;
    std::optional<bool> clipped;  // unclipped is stored as absent
    std::optional<bool> passThrough;
    std::optional<std::string> name;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> rotation;
};

void applyLayerProperties(Layer& layer, const LayerPropertiesChange& change);
// "Set layer", then the tree repaired (Design::normalizeLayerTree); an id the page lacks
// changes nothing, the entry made either way.
void setLayerProperties(ProjectEditor& editor, const Uuid& layerID,
                        const LayerPropertiesChange& change);

// "Move layer": Design::moveLayer into the group (the page's top level without one), above
// the layer `aboveID` when given, else at the bottom.
void moveLayerInTree(ProjectEditor& editor, const Uuid& layerID, const std::optional<Uuid>& groupID,
                     const std::optional<Uuid>& aboveID);

// The layer put at the index right after the layer `belowID` (nothing is put without such a
// layer), then the tree repaired.
void insertLayerAbove(Design& page, const Uuid& belowID, Layer layer);
// insertLayerAbove on the current page, as one entry under `undoName`.
void insertLayerAbove(ProjectEditor& editor, const Uuid& belowID, const Layer& layer,
                      std::string_view undoName);

}  // namespace pelmora
