#pragma once
// The raster mask of a layer of the editor's current page, as the Pro panel's Masks tab makes
// and changes it: a mask showing everything or nothing, the pixel selection or the picture's
// subject made the mask; the mask switched on or off, inverted, feathered, baked into the
// picture ("Apply") or deleted. A mask hides without erasing: the picture stays until the bake.
//
// Mask pictures are stored in the library as "Mask" (tool "mask"); a bake stores
// the baked picture under the layer's name (tool "apply-mask"). The subject and the bake run on
// a worker; what finishes after the editor was closed, or after the layer came to show another
// picture, changes nothing. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

inline constexpr std::string_view kNoSubjectToast = "No subject found";
// The side of the grey picture of "Reveal all" and "Hide all".
inline constexpr int kFillMaskSide = 1024;
// Pictures are looked at, and baked, at most this long on their longer side.
inline constexpr double kMaskPictureSide = 4096;

// Stores the PNG as a mask picture and gives the layer a new mask on it (not inverted, no
// feather, on) under `undoName`, replacing any mask it had. Nothing without data or when the
// library cannot store it. Answers whether the layer changed.
bool setMask(ProjectEditor& editor, const Uuid& layerID, const std::optional<std::string>& png,
             std::string_view undoName);
// The layer gets a new mask over the library picture (not inverted, no feather, on) under
// `undoName`, replacing any mask it had. Answers whether the page had the layer.
bool useMaskPicture(ProjectEditor& editor, const Uuid& layerID, const Uuid& maskAssetID,
                    std::string_view undoName);
// A kFillMaskSide square grey picture (one byte per pixel, no alpha), white or black, as PNG.
std::optional<std::string> makeFillMaskPNG(bool reveal);
// "Reveal all" / "Hide all": the plain mask, and the mask brush chosen at once.
void fillMask(ProjectEditor& editor, const Uuid& layerID, bool reveal);
// "From the selection": the pixel selection of this layer becomes its mask ("Mask from
// selection"); the selection goes at once. Nothing when the selection lies on another layer.
void maskFromSelection(ProjectEditor& editor, const Uuid& layerID);
// The subject button: the subject of the layer's whole picture (at most 4096 pixels long)
// found on a worker becomes its mask ("Subject mask"); without a subject the error toast "No
// subject found". `done` gets whether the layer changed (never after the editor was closed).
void makeSubjectMask(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done = {});
// The scale from the layer's frame units to its picture's pixels: crop width x picture width
// / max(frame width, 1).
double maskBakeScale(const Layer& layer, int pictureWidth);
// "Apply": the image layer's picture with its mask baked in (feathered and inverted as the
// mask says) becomes its picture ("Apply mask"); the first original picture is kept, the crop
// stays and the mask goes. Nothing for another kind of layer or a picture or mask that does
// not load. `done` gets whether the layer changed (never after the editor was closed).
void applyMask(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done = {});

// The switches, on every selected layer of the page that has a mask.
void setMaskEnabled(ProjectEditor& editor, bool enabled);     // "Mask"
void setMaskInverted(ProjectEditor& editor, bool inverted);   // "Invert mask"
void setMaskFeatherLive(ProjectEditor& editor, double feather);  // "Feather", one live gesture
void deleteMask(ProjectEditor& editor);                       // "Delete mask"
// The same switches on one layer by id, as the agent's mask tool sets them; a layer without a
// mask is left as it is, the entry made either way.
void invertLayerMask(ProjectEditor& editor, const Uuid& layerID);              // "Invert mask"
void setLayerMaskEnabled(ProjectEditor& editor, const Uuid& layerID, bool on);  // "Mask on"/"Mask off"
void deleteLayerMask(ProjectEditor& editor, const Uuid& layerID);               // "Delete mask"
void setLayerMaskFeather(ProjectEditor& editor, const Uuid& layerID, double feather);  // "Feather"

}  // namespace pelmora
