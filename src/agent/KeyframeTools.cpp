// The keyframe tools: one transform keyframe on a clip, or none at all.

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipKeyframes.h"
#include "model/AIError.h"

namespace pelmora::CoreTools {

namespace {
constexpr const char* unknownClipMessage = "unknown clip_id";
// Lower bound for a requested scale, so a keyframe cannot shrink the clip to nothing: 0 or a
// negative number becomes 0.05.
constexpr double minimumScale = 0.05;
}  // namespace

Answer setKeyframe(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    // An unreadable id and an id that matches no clip both end as nullopt, so the one check below
    // covers both, and past it `*id` holds a value.
    const std::optional<Clip> clip = id ? editor.getProject().timeline.findClip(*id) : std::nullopt;
    if (!clip) throw AIError(unknownClipMessage);

    const double time = args::readDouble(arguments, "time").value_or(0);
    // A time outside the clip moves to its nearest end: on a 4 s clip, 7 becomes 4 and -1 becomes
    // 0. A missing time counts as 0.
    const double t = std::max(0.0, std::min(time, clip->duration));

    KeyframeSample sample;
    // Start from the pose the clip already has at `t`, or from its layer when there is no sample,
    // so that arguments left out keep their current values.
    if (auto sampled = clip->sampleKeyframes(t)) {
        sample = *sampled;
    } else {
        sample.center = {clip->layer.frame.midX(), clip->layer.frame.midY()};
        sample.scale = 1;
        sample.rotation = clip->layer.rotation;
        sample.opacity = clip->layer.opacity;
    }
    // x and y are fractions of the canvas, while the center is in canvas units: 0.25 on a width of
    // 1920 gives 480.
    const Size canvas = editor.getCanvasSize();
    if (auto x = args::readDouble(arguments, "x"))
        sample.center.x = canvas.width * boundFraction(*x);
    if (auto y = args::readDouble(arguments, "y"))
        sample.center.y = canvas.height * boundFraction(*y);
    if (auto scale = args::readDouble(arguments, "scale"))
        sample.scale = std::clamp(*scale, minimumScale, 1000.0);
    if (auto rotation = args::readDouble(arguments, "rotation")) sample.rotation = *rotation;
    if (auto opacity = args::readDouble(arguments, "opacity"))
        sample.opacity = std::clamp(*opacity, 0.0, 1.0);

    // The list holds this keyframe alone; the clip's earlier ones are not merged in here.
    setClipKeyframes(editor, *id, {{t, sample}}, "Keyframe (agent)");
    // fmt writes the number the same way whatever the user's locale.
    return fmt::format("Keyframe set at {:.2f} s.", t);
}

Answer clearKeyframes(AppModel& app, const Json& arguments) {
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    if (!id) throw AIError(unknownClipMessage);
    ProjectEditor& editor = requireEditor(app);
    editor.clearKeyframes(*id);
    return "Keyframes cleared.";
}

}  // namespace pelmora::CoreTools
