#pragma once
// The photo editor's AI jobs: an edit of the picture from an instruction, the ×2 enhancement and
// the picture animated into a montage clip. Each makes the layer's PNG now (nothing starts
// without one), reports its busy text, runs on the generation centre, and back on the main
// thread applies its result by the layer's id through the editor: never after that editor was
// closed, and not onto a layer that shows another picture by then. A failure toasts the
// centre's own text and changes nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/Layer.h"

namespace pelmora {

class AppModel;
class ProjectEditor;

namespace ImageEditJobs {

inline constexpr double editSide = 2048;
inline constexpr double videoSide = 1536;
inline constexpr std::string_view enhanceBusy = "Enhancing ×2…";
inline constexpr std::string_view enhanceName = "Enhance";
inline constexpr std::string_view animateBusy = "Animating (1 to 3 min)…";
inline constexpr std::string_view defaultMotion = "subtle cinematic motion, gentle camera push-in";
inline constexpr std::string_view videoAddedMessage = "Video added to the timeline. Ctrl+2 to see it";

// Receives the busy text when a job starts, none when it ends (on the main thread).
using BusyReport = std::function<void(std::optional<std::string>)>;

// Runs an edit of the layer's picture under `label` (its undo name; "<label>…" while busy).
// False when there is no picture to send (nothing started, busy untouched).
bool runImageEdit(AppModel& app, ProjectEditor& editor, const Layer& layer,
                  std::string instruction, std::string label, BusyReport busy);
// "Enhance": the picture at twice its resolution.
bool runEnhance(AppModel& app, ProjectEditor& editor, const Layer& layer, BusyReport busy);
// "Image to video": the picture animated by the model with the id, added as a clip. False when
// there is no picture or the model is not in the catalogue (nothing started).
bool runImageToVideo(AppModel& app, ProjectEditor& editor, const Layer& layer,
                     std::string prompt, const std::string& modelID, BusyReport busy);

// "16:9" for a landscape or square project format, "9:16" for a portrait one.
std::string videoAspect(const ProjectEditor& editor);

}  // namespace ImageEditJobs

}  // namespace pelmora
