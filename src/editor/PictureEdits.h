#pragma once
// The photo editor's edits of one image layer by id: a picture from an AI edit put in place,
// the first picture brought back, the subject made the pixel selection, and the PNG that AI
// edits send. Results that arrive late are checked against the picture the job started from.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

inline constexpr std::string_view kRestoreOriginalName = "Restore original";
inline constexpr std::string_view kNoSubjectChipMessage = "No subject found";
// The longest side the subject chip looks at.
inline constexpr double kSubjectSelectionSide = 4096;

// The picture an image layer shows (crop, mask, looks and adjustments not applied), scaled so
// that its longer side is at most `longestSide`, as PNG; none for another layer, a missing file,
// an unreadable picture or a failed encoding. Any thread.
std::optional<std::string> encodeLayerPicture(const Layer& layer, double longestSide);

// The layer shows `edited` under `name`, its first picture kept as the original; only while it
// is an image layer of the current page that still shows `startedFrom`. False when nothing
// changed.
bool applyEditedPicture(ProjectEditor& editor, const Uuid& layerID, const Uuid& startedFrom,
                        std::string_view name, const Uuid& edited);

// The layer shows `edited` under `name`, its first picture kept as the original
// (useEditedPicture); a layer that is no image is left as it is, the entry made either way.
void showEditedPicture(ProjectEditor& editor, const Uuid& layerID, std::string_view name,
                       const Uuid& edited);
// "Restore original": an image layer with an original shows it again and forgets it; any other
// layer is left as it is.
void restoreOriginal(ProjectEditor& editor, const Uuid& layerID);

// "Subject" of the photo editor: the subject of the image layer's picture (at most 4096 long),
// found on a worker, becomes the pixel selection with its outline, and the Pro tools open with
// the lasso. Not an image, no picture or no subject: the toast "No subject found" and no change.
// A layer gone or showing another picture by then is left alone. `done` gets whether it was
// selected (never after the editor was closed).
void selectLayerSubject(ProjectEditor& editor, const Uuid& layerID,
                        std::function<void(bool)> done = {});

}  // namespace pelmora
