// The motion tools: a motion plan written onto several clips, a whole montage animated in one
// quick style, and a contact sheet of how clips move for the model to judge.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "appmodel/AppModel.h"
#include "editor/MotionDirector.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "motion/MotionPlan.h"
#include "render/ImageEncoders.h"
#include "video/MotionContactSheet.h"

namespace pelmora::CoreTools {

namespace {

constexpr std::string_view nothingToShow = "Nothing to show: no such clips.";
constexpr int sheetClipCount = 6;
constexpr int defaultFrames = 6;
constexpr double fewestFrames = 3;
constexpr double mostFrames = 8;
constexpr int rowHeight = 200;
constexpr double motionJpegQuality = 0.8;
// More rows than this make a sheet taller than can be made.
constexpr std::size_t mostRows =
    static_cast<std::size_t>(MotionDirector::kLargestSheetSide) / (rowHeight + 26);

// The UUIDs of a list of strings; none when the value is not a list of strings.
std::optional<std::vector<Uuid>> readClipIDs(const Json& arguments) {
    const std::optional<std::vector<std::string>> texts = args::readTexts(arguments, "clip_ids");
    if (!texts) return std::nullopt;
    std::vector<Uuid> ids;
    for (const std::string& text : *texts) {
        const Json value = text;
        if (auto id = ToolArguments::readUUID(&value)) ids.push_back(*id);
    }
    return ids;
}

// A whole number, clamped while still a floating-point number so that any size converts.
int readFrames(const Json& arguments) {
    const std::optional<double> frames = args::readDouble(arguments, "frames");
    if (!frames || std::floor(*frames) != *frames) return defaultFrames;
    return static_cast<int>(std::clamp(*frames, fewestFrames, mostFrames));
}

}  // namespace

Answer animate(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    editor.beginGesture("Animate (agent)");
    // The whole arguments object is the plan: its motion_blur and clips.
    const int n = editor.applyMotionPlanLive(arguments, MotionDirector::readPlanEntries(arguments));
    editor.endGesture();
    return fmt::format("Animated {} clip{}. Use render_motion to look at the result.", n,
                       n == 1 ? "" : "s");
}

Answer autoAnimate(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<std::string> name = args::readText(arguments, "style");
    const MotionStyle style =
        (name ? parseRawValue<MotionStyle>(*name) : std::nullopt).value_or(MotionStyle::premium);
    std::optional<std::set<Uuid>> only;
    if (std::optional<std::vector<Uuid>> ids = readClipIDs(arguments))
        only = std::set<Uuid>(ids->begin(), ids->end());
    const bool onBeat = args::readFlag(arguments, "on_beat").value_or(false);
    return MotionDirector::applyStyle(editor, style, onBeat, only);
}

Task<ToolOutput> renderMotion(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    Project project = editor->getProject();
    std::vector<Clip> clips;
    if (std::optional<std::vector<Uuid>> ids = readClipIDs(arguments)) {
        for (const Uuid& id : *ids) {
            if (std::optional<Clip> clip = project.timeline.findClip(id)) clips.push_back(*clip);
            if (clips.size() > mostRows) break;  // already too tall to draw
        }
    } else {
        clips = MotionDirector::collectClips(project, sheetClipCount, std::nullopt);
    }
    const int frames = readFrames(arguments);
    auto render = onWorker([project = std::move(project), clips = std::move(clips), frames] {
        std::optional<std::string> jpeg;
        if (auto sheet = MotionDirector::renderContactSheet(project, clips, frames, rowHeight))
            jpeg = encodeJPEG(*sheet, motionJpegQuality);
        return jpeg;
    });
    std::optional<std::string> jpeg = co_await render;
    if (!jpeg) throw AIError(std::string(nothingToShow));
    co_return ToolOutput::image(std::move(*jpeg), "image/jpeg");
}

}  // namespace pelmora::CoreTools
