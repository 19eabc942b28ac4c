// track_motion: a clip made to follow something that moves in a video clip of the montage.

#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "editor/MotionTrackerAction.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::StudyTools {

namespace {

// [x, y, w, h]: exactly four finite numbers, else no box.
std::optional<UnitBox> readTrackingBox(const Json& arguments) {
    const Json* value = ToolArguments::member(arguments, "box");
    if (!value || !value->is_array() || value->size() != 4) return std::nullopt;
    std::vector<double> numbers;
    for (const Json& element : *value) {
        const std::optional<double> number = PhotoshopTools::readNumber(&element);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return UnitBox{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// The first video clip of the main track, in track order, playing at t + 0.01.
std::optional<Uuid> findVideoUnder(const Timeline& timeline, double t) {
    const std::size_t index = timeline.findMainTrackIndex();
    if (index >= timeline.tracks.size()) return std::nullopt;
    const double at = t + 0.01;
    for (const Clip& clip : timeline.tracks[index].clips)
        if (clip.layer.content.is<LayerContent::Video>() && clip.start <= at &&
            at < clip.start + clip.duration)
            return clip.id;
    return std::nullopt;
}

}  // namespace

Task<ToolOutput> trackMotion(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Timeline& timeline = editor->getProject().timeline;

    std::optional<Clip> target;
    if (auto id = ToolArguments::readUUID(ToolArguments::member(arguments, "target_clip_id")))
        target = timeline.findClip(*id);
    if (!target) throw AIError("unknown target_clip_id");

    const std::optional<double> from = readSeconds(arguments, "from");
    const std::optional<double> to = readSeconds(arguments, "to");
    std::optional<Uuid> video =
        ToolArguments::readUUID(ToolArguments::member(arguments, "video_clip_id"));
    if (!video) video = findVideoUnder(timeline, from.value_or(target->start));
    if (!video) throw AIError("No video under the target: pass video_clip_id.");

    const bool followScale = readFlag(arguments, "follow_scale").value_or(false);
    MotionTracker::Result result;
    try {
        result = co_await MotionTracker::trackMotion(editor, *video, readTrackingBox(arguments),
                                                     target->id, from, to, followScale);
    } catch (const AIError&) {
        // A project closed meanwhile says so rather than what the tracker found missing.
        if (!AgentTools::isOpenEditor(editor))
            throw AIError(std::string(AgentTools::noProjectMessage));
        throw;
    }
    co_return ToolOutput::json(
        Json{{"keyframes", result.keyframes},
             {"object_seen", AgentTools::roundHundredths(result.foundShare)}});
}

}  // namespace pelmora::StudyTools
