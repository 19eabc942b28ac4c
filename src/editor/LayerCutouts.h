#pragma once
// The subject cut-out of an image layer on the editor's current page. The cut is not
// destructive: a grey subject mask, kept as a hidden library picture, becomes the layer's mask
// and is remembered as its automatic mask. A layer counts as cut out while it keeps that
// automatic mask of its last cut.

#include <functional>
#include <optional>
#include <string_view>

#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

inline constexpr std::string_view kNoSubjectMessage = "No subject found in this image.";
inline constexpr std::string_view kBackgroundRemovedMessage =
    "Background removed on this computer · click Remove BG again to refine";

// The image layer of the current page with the id; none for another kind of layer.
std::optional<Layer> findImageLayer(const ProjectEditor& editor, const Uuid& layerID);
bool isCutOut(const ProjectEditor& editor, const Uuid& layerID);
// "Remove BG": opens the refinement of a layer already cut out; otherwise cuts it and, when
// that worked, says so. `done` runs on the main thread at the end (never after the editor was
// closed).
void removeBackground(ProjectEditor& editor, const Uuid& layerID, std::function<void()> done = {});
// "Remove background": the subject of the layer's picture (of the picture before a destructive
// cut, when the layer shows one) found off the main thread at most 4096 pixels long, its mask
// stored hidden in the library and made the layer's automatic mask. `done` gets whether the
// layer was cut; a picture without a subject says "No subject found in this image.".
void cutOutSubject(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done = {});
// Selects the cut-out layer alone with the move tool and refines it (the original hidden).
void openCutoutRefine(ProjectEditor& editor, const Uuid& layerID);
// "Refine cutout": the layer's mask shows the picture `maskAssetID` (a painted refinement); a
// layer without a mask is left as it is.
void refineCutoutMask(ProjectEditor& editor, const Uuid& layerID, const Uuid& maskAssetID);
// "Reset cutout": the automatic mask replaces a refined one; nothing for a layer not cut out.
void resetCutout(ProjectEditor& editor, const Uuid& layerID);
// "Restore background": the cut-out's mask goes (the picture, its original and crop stay); a
// layer that is not cut out is left as it is. The layer stops being refined.
void restoreBackground(ProjectEditor& editor, const Uuid& layerID);

}  // namespace pelmora
