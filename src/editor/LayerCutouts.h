#pragma once
// The state of an image layer's subject cut-out on the editor's current page, and taking the
// cut-out back. A layer counts as cut out while it keeps the automatic mask of its last cut.

#include <optional>

#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// The image layer of the current page with the id; none for another kind of layer.
std::optional<Layer> findImageLayer(const ProjectEditor& editor, const Uuid& layerID);
bool isCutOut(const ProjectEditor& editor, const Uuid& layerID);
// "Restore background": the cut-out's mask goes (the picture, its original and crop stay); a
// layer that is not cut out is left as it is. The layer stops being refined.
void restoreBackground(ProjectEditor& editor, const Uuid& layerID);

}  // namespace pelmora
