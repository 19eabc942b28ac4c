// echo, speed_ramp and transform_clip: a clip already on the timeline given trailing copies, a
// velocity edit that keeps its cuts, or an exact place on the frame.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipAnimation.h"
#include "editor/ProjectEditorClipFraming.h"
#include "model/AIError.h"

namespace pelmora::StudyTools {

namespace {

constexpr const char* unknownAdjustClipMessage = "unknown clip_id";
constexpr const char* noRampMessage = "give a preset or at least two points";

// Turning a layer further than this many degrees only piles up full turns.
constexpr double largestRotation = 360.0 * 1000;

std::optional<Uuid> readClipID(const Json& arguments) {
    return ToolArguments::readUUID(ToolArguments::member(arguments, "clip_id"));
}

// The clip the arguments name on any track, or the failure.
Clip requireClip(const ProjectEditor& editor, const Json& arguments) {
    std::optional<Clip> clip;
    if (std::optional<Uuid> id = readClipID(arguments))
        clip = editor.getProject().timeline.findClip(*id);
    if (!clip) throw AIError(unknownAdjustClipMessage);
    return *clip;
}

// The points of a list of at least two objects, or none for any other value (the preset then
// applies). Fails when fewer than two of its elements hold both numbers.
std::optional<std::vector<SpeedRamp::Point>> readPoints(const Json& arguments) {
    const Json* list = ToolArguments::readArray(ToolArguments::member(arguments, "points"));
    if (!list || list->size() < 2) return std::nullopt;
    if (!std::all_of(list->begin(), list->end(), [](const Json& e) { return e.is_object(); }))
        return std::nullopt;
    std::vector<SpeedRamp::Point> points;
    for (const Json& element : *list) {
        // Numbers that are not finite count as absent, so the point is skipped.
        const std::optional<double> at = readNumber(element, "at");
        const std::optional<double> speed = readNumber(element, "speed");
        if (!at || !speed) continue;
        points.push_back({std::clamp(*at, 0.0, 1.0), std::clamp(*speed, 0.05, 8.0)});
    }
    if (points.size() < 2) throw AIError(noRampMessage);
    return points;
}

}  // namespace

Task<ToolOutput> echo(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Clip clip = requireClip(*editor, arguments);

    const std::int64_t count =
        ToolArguments::readInteger(ToolArguments::member(arguments, "count")).value_or(5);
    if (count <= 0) {
        setClipEcho(*editor, clip.id, std::nullopt);
        co_return ToolOutput::text("Echo removed.");
    }
    const int copies = static_cast<int>(std::min<std::int64_t>(count, 10));
    const Echo trail{copies, std::clamp(readNumber(arguments, "delay").value_or(0.04), 0.01, 0.3),
                     std::clamp(readNumber(arguments, "decay").value_or(0.6), 0.1, 0.95)};
    setClipEcho(*editor, clip.id, trail);
    co_return ToolOutput::text("Echo on: " + std::to_string(copies) + " copies.");
}

Task<ToolOutput> speedRamp(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Clip clip = requireClip(*editor, arguments);
    if (!clip.layer.content.get<LayerContent::Video>())
        throw AIError("speed ramps are for video clips");

    if (readFlag(arguments, "clear").value_or(false)) {
        editor->applySpeedRamp(clip.id, std::nullopt);
        co_return ToolOutput::text("Back to constant speed.");
    }

    std::optional<SpeedRamp> ramp;
    if (std::optional<std::vector<SpeedRamp::Point>> points = readPoints(arguments)) {
        ramp = SpeedRamp{std::move(*points), std::nullopt};
    } else {
        double hit = 0.55;
        // A hit outside any usable clip length counts as absent.
        if (auto at = readSeconds(arguments, "hit_at")) {
            const double place = (*at - clip.start) / clip.duration;
            if (std::isfinite(place)) hit = place;
        }
        ramp = SpeedRamp::makePreset(readText(arguments, "preset").value_or("velocity"), hit);
        if (!ramp) throw AIError(noRampMessage);
    }
    editor->applySpeedRamp(clip.id, ramp);

    const Clip ramped = editor->getProject().timeline.findClip(clip.id).value_or(clip);
    const double played = ramped.speedRamp && ramped.duration > 0
                              ? ramped.duration * ramped.speedRamp->integrateSpeed(1)
                              : ramped.duration * ramped.speed;
    co_return ToolOutput::text(fmt::format("Ramped: the clip now plays {:.2f} s of its source in {:.2f} s.",
                                           played, ramped.duration));
}

Task<ToolOutput> transformClip(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<Uuid> id = readClipID(arguments);
    if (!id) throw AIError(unknownAdjustClipMessage);

    // Every number is bounded before it is used, so the edit always holds finite values.
    const std::optional<double> width = readFraction(arguments, "width");
    const std::optional<double> x = readFraction(arguments, "x");
    const std::optional<double> y = readFraction(arguments, "y");
    std::optional<double> rotation = readNumber(arguments, "rotation");
    if (rotation) rotation = std::clamp(*rotation, -largestRotation, largestRotation);
    const std::optional<double> opacity = readNumber(arguments, "opacity");
    const std::optional<bool> flip = readFlag(arguments, "flip_x");

    // An id naming no clip changes nothing: the editor makes no entry for it.
    placeClipInFrame(*editor, *id, ClipPlacement{width, x, y, rotation, opacity, flip}, "Place");
    co_return ToolOutput::text("Placed.");
}

}  // namespace pelmora::StudyTools
