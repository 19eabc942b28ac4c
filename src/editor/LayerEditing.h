#pragma once
// The pair through which controls change layers: `edit` makes one named, undoable change;
// `live` makes one step of a live change (a drag of a slider or colour well, a repeated menu
// pick) that the target gathers into one undo entry. Both take the undo name and a change of
// one layer; what they are bound to (the page's selected layers, a clip's layer) is the maker's.

#include <functional>
#include <string_view>

#include "model/Layer.h"

namespace pelmora {

class ProjectEditor;

struct LayerEditing {
    using Change = std::function<void(Layer&)>;
    using Apply = std::function<void(std::string_view name, const Change& change)>;

    Apply edit;
    Apply live;
    // Ends the live gesture at once, for a drag cut short by anything but a release (its view
    // hidden, its layer gone); empty when the target has no gesture to end.
    std::function<void()> end;
};

// The editor's selected layers of the current page: `edit` is ProjectEditor::updateDesign and
// `live` ProjectEditor::updateSelectedLayersLive, which the editor closes 0.7 s after the last
// step (`end` closes it at once). The pair holds the editor weakly: once the editor is gone or torn down its calls do
// nothing.
LayerEditing makeLayerEditing(ProjectEditor& editor);
// The layers of the editor's selected timeline clips, as they show at the playhead: `edit` and
// `live` are ProjectEditor::updateSelectedClips committed and live. Held weakly as above.
LayerEditing makeSelectedClipsEditing(ProjectEditor& editor);

}  // namespace pelmora
