// The montage tools: placing media and titles, cutting, deleting and changing clips.

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "agent/ArgumentRanges.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipLooks.h"
#include "editor/ProjectEditorClipSettings.h"
#include "editor/ProjectEditorClipTexts.h"
#include "model/AIError.h"
#include "model/Adjustments.h"
#include "model/TitleStyle.h"
#include "model/TransitionDuration.h"

namespace pelmora::CoreTools {

// Lies outside the unnamed namespace, so other source files can call it too. Here it gives a new
// transition its length, as update_clip reads no argument for that.
double getDefaultTransitionDuration(TransitionKind kind) {
    return getDefaultDuration(kind);
}

namespace {

constexpr const char* unknownClipMessage = "unknown clip_id";

// Shortest clip and motion length the tools set.
constexpr double minimumLength = 0.1;

// An absent value stays empty, so callers can tell "not given" from 0. A given one is cut to a day
// either way: 100000 becomes 86400.
std::optional<double> readSeconds(const Json& arguments, std::string_view key) {
    if (auto value = args::readDouble(arguments, key)) return boundSeconds(*value);
    return std::nullopt;
}

namespace ranges = ArgumentRanges;

// Refuses times no one can mean in update_clip: a start past a day after the timeline's end, a
// duration longer than a day, a trim past the end of the media. Negative starts and trims,
// short durations and speeds out of 0.1–8 are clamped as the tool's rules say.
void checkClipFields(AppModel& app, const Timeline& timeline, const Clip& clip,
                     const Json& arguments) {
    constexpr std::string_view tool = "update_clip";
    // A negative start is raised to 0 before the test, so -5 passes here and readClipFields later
    // writes it as 0. The test takes the raw number, because readSeconds would already have cut a
    // huge one to a day and hidden it.
    if (auto start = args::readDouble(arguments, "start"))
        ranges::requireWithin(tool, "start", std::max(*start, 0.0), 0,
                              ranges::latestStart(timeline));
    if (auto duration = args::readDouble(arguments, "duration"))
        ranges::requireWithin(tool, "duration", std::max(*duration, 0.1), 0.1, ranges::day);
    // The limit is the length of the clip's asset when that is known and above zero, otherwise a
    // day. On a 12-second video a trim_in of 15 is refused.
    if (auto trim = args::readDouble(arguments, "trim_in")) {
        double length = ranges::day;
        if (auto asset = clip.layer.content.getAssetID())
            if (auto found = app.getLibrary().findAsset(*asset); found && found->duration > 0)
                length = found->duration;
        ranges::requireWithin(tool, "trim_in", std::max(*trim, 0.0), 0, length);
    }
    // These lengths may be negative here. Animation lengths are raised to the minimum in
    // readClipMotion, while fades are passed on with their sign.
    for (const char* key : {"fade_in", "fade_out", "animation_in_duration", "animation_out_duration"})
        if (auto seconds = args::readDouble(arguments, key))
            ranges::requireWithin(tool, key, *seconds, -ranges::day, ranges::day);
}

// The plain fields of update_clip, bounded as the tool's rules say.
ClipFieldsChange readClipFields(const Json& arguments) {
    // A field left empty means the argument was not given, which keeps an update of one setting
    // from resetting the others.
    ClipFieldsChange change;
    if (auto start = readSeconds(arguments, "start")) change.start = std::max(0.0, *start);
    if (auto duration = readSeconds(arguments, "duration"))
        change.duration = std::max(minimumLength, *duration);
    if (auto trim = readSeconds(arguments, "trim_in")) change.trimIn = std::max(0.0, *trim);
    if (auto volume = args::readDouble(arguments, "volume")) change.volume = std::max(0.0, *volume);
    if (auto fade = readSeconds(arguments, "fade_in")) change.fadeIn = *fade;
    if (auto fade = readSeconds(arguments, "fade_out")) change.fadeOut = *fade;
    if (auto opacity = args::readDouble(arguments, "opacity")) change.opacity = *opacity;
    if (auto kenBurns = args::readFlag(arguments, "ken_burns")) change.kenBurns = *kenBurns;
    // Two levels of optional: the outer one says that a transition was named, the inner one holds
    // it. A name that is no transition kind leaves the inner one empty, which stands for no
    // transition.
    if (auto name = args::readText(arguments, "transition")) {
        change.transition.emplace();
        if (auto kind = parseRawValue<TransitionKind>(*name))
            change.transition->emplace(Transition{*kind, getDefaultTransitionDuration(*kind)});
    }
    // Same two levels as the transition, but only "none" leaves the inner one empty; other names
    // are passed on unchecked. filter_intensity is read only together with a filter and defaults
    // to 1.
    if (auto name = args::readText(arguments, "filter")) {
        change.filter.emplace();
        if (*name != "none")
            change.filter->emplace(
                FilterPreset{*name, args::readDouble(arguments, "filter_intensity").value_or(1.0)});
    }
    return change;
}

// The animation fields of the arguments; names that are no preset or loop are left out.
ClipMotionChange readClipMotion(const Json& arguments) {
    ClipMotionChange change;
    if (auto name = args::readText(arguments, "animation_in"))
        change.in = parseRawValue<MotionPreset>(*name);
    if (auto name = args::readText(arguments, "animation_out"))
        change.out = parseRawValue<MotionPreset>(*name);
    if (auto name = args::readText(arguments, "animation_loop"))
        change.loop = parseRawValue<LoopMotion>(*name);
    // Lengths below the minimum are raised, so 0.02 or a negative number becomes 0.1.
    if (auto length = readSeconds(arguments, "animation_in_duration"))
        change.inDuration = std::max(minimumLength, *length);
    if (auto length = readSeconds(arguments, "animation_out_duration"))
        change.outDuration = std::max(minimumLength, *length);
    return change;
}

// Asks only whether a key is there, not whether its value can be read. The list must name the same
// keys as readClipMotion: a field added there alone would be ignored whenever it is sent without
// one of these.
bool hasAnimationField(const Json& arguments) {
    for (const char* key : {"animation_in", "animation_out", "animation_loop",
                            "animation_in_duration", "animation_out_duration"})
        if (args::find(arguments, key)) return true;
    return false;
}

}  // namespace

Answer addToTimeline(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Asset> asset =
        AgentTools::resolveAsset(app.getLibrary(), args::find(arguments, "asset_id"));
    if (!asset) throw AIError("unknown asset_id");
    // Refuses a start too far out before the editor is touched; the line that computes the final
    // start would otherwise quietly cut it to a day.
    if (auto start = args::readDouble(arguments, "start"))
        ranges::requireWithin("add_to_timeline", "start", std::max(*start, 0.0), 0,
                              ranges::latestStart(editor.getProject().timeline));
    // A clip before the timeline's start is never seen: times are 0 at least, as elsewhere.
    const double start =
        std::max(0.0, readSeconds(arguments, "start").value_or(editor.getPlayhead()));
    // A missing track compares unequal to "overlay", so it counts as false, like any other name.
    const bool overlay = args::readText(arguments, "track") == "overlay";

    editor.addAssetClip(*asset, start, overlay);

    Json ids = Json::array();
    // The new ids are taken from the selection, so this relies on addAssetClip leaving the clips
    // it placed selected.
    for (const Uuid& id : editor.getSelectedClips()) ids.push_back(id.toString());
    return Json{{"clip_ids", std::move(ids)}};
}

Answer addTextClip(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    // The range and length checks all come before setPlayhead, so a refused call leaves the
    // playhead where it was.
    if (auto start = args::readDouble(arguments, "start"))
        ranges::requireWithin("add_text_clip", "start", std::max(*start, 0.0), 0,
                              ranges::latestStart(editor.getProject().timeline));
    if (auto duration = args::readDouble(arguments, "duration"))
        ranges::requireWithin("add_text_clip", "duration", *duration, 0, ranges::day);
    if (auto text = args::readText(arguments, "text"))
        ranges::requireShortText("add_text_clip", "text", *text);
    // addTextClip takes no start time, so the playhead carries it. Without a start the playhead
    // stays where the user left it.
    if (auto start = readSeconds(arguments, "start")) editor.setPlayhead(*start);

    // A size from the model beyond ten canvas heights would only make text nobody sees, at a
    // cost in every later render.
    const double size = std::clamp(args::readDouble(arguments, "size").value_or(0.05), -10.0, 10.0);
    // The size is a share of the canvas height: the default 0.05 on a canvas 1920 high gives 96.
    TextStyle style = makeTitleStyle(editor.getCanvasSize().height * size);
    // A colour that cannot be parsed is no error; the text keeps the fill of the title style.
    if (auto hex = args::readText(arguments, "color"))
        if (auto color = RGBA::parseHex(*hex)) style.fill = Fill::color(*color);

    const std::string text = args::readText(arguments, "text").value_or("");
    // Three seconds when no duration is given. The check above lets 0 through, and it becomes 0.1
    // here.
    const double duration =
        std::max(minimumLength, readSeconds(arguments, "duration").value_or(3.0));
    editor.addTextClip(text, style, duration);

    // The new clip is found through the selection. With nothing selected there is no id to
    // position or report, and begin() on an empty set must not be dereferenced.
    if (editor.getSelectedClips().empty()) return "OK";
    const Uuid clipID = *editor.getSelectedClips().begin();

    const std::optional<std::string> position = args::readText(arguments, "position");
    // The height of the text as a share of the canvas, measured from 0: on a height of 1920, top
    // is 345.6 and bottom 1536. A missing or unknown position gives the middle, 960.
    const double fraction = position == "top" ? 0.18 : position == "bottom" ? 0.8 : 0.5;
    const double canvasHeight = editor.getCanvasSize().height;
    std::optional<MotionPreset> entrance;
    if (auto name = args::readText(arguments, "animation"))
        entrance = parseRawValue<MotionPreset>(*name);
    positionTextClip(editor, clipID, fraction * canvasHeight, entrance);
    return Json{{"clip_id", clipID.toString()}};
}

Answer splitAt(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const Timeline& timeline = editor.getProject().timeline;
    // A time past the end of the timeline is refused before the playhead or the selection changes.
    if (auto time = args::readDouble(arguments, "time"))
        ranges::requireWithin("split_at", "time", *time, 0, timeline.computeDuration());
    // A text that is no id splits every clip under the time, as the tool's rules say; an id that
    // names no clip is an error, never a split of nothing answered as done.
    std::set<Uuid> selection;
    if (const Json* named = args::find(arguments, "clip_id"))
        if (const std::optional<Uuid> id = AgentTools::readUUID(named)) {
            // The id is echoed with the replace handler because dump throws by default on text
            // that is not valid UTF-8, and that exception would take the place of this message.
            if (!timeline.findClip(*id))
                throw AIError("split_at: unknown clip_id " +
                              named->dump(-1, ' ', false, Json::error_handler_t::replace) + ".");
            selection.insert(*id);
        }
    // Playhead and selection are the inputs of splitClipsAtPlayhead, so both must be set before it
    // runs. Without a time the split falls at the current playhead.
    if (auto time = readSeconds(arguments, "time")) editor.setPlayhead(*time);
    // An empty set is written as well: it clears whatever the user had selected, which could
    // otherwise narrow the split to those clips.
    editor.setSelectedClips(std::move(selection));
    editor.splitClipsAtPlayhead();
    const Json overview = AgentTools::projectJSON(editor);
    // Only the timeline part of the project overview is answered. The name declared here hides the
    // Timeline reference above, which was read before the split.
    if (auto timeline = overview.find("timeline"); timeline != overview.end()) return *timeline;
    return Json::object();
}

Answer deleteClips(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const Timeline& timeline = editor.getProject().timeline;
    std::set<Uuid> doomed;
    // Texts that are no ids, and ids that name no clip, are skipped: "Deleted." answers
    // whatever went, also nothing.
    for (const std::string& text :
         args::readTexts(arguments, "clip_ids").value_or(std::vector<std::string>{})) {
        // Ids are collected in a set, so one that is listed twice counts once.
        const std::optional<Uuid> id = Uuid::parse(text);
        if (id && timeline.locateClip(*id)) doomed.insert(*id);
    }
    // Replaces the user's selection even when no id matched. Deletion works on the selection, so
    // skipping this step would delete the clips the user had selected.
    editor.setSelectedClips(doomed);
    if (!doomed.empty()) editor.deleteSelectedClips();
    return "Deleted.";
}

Answer updateClip(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    const std::optional<Clip> found = id ? editor.getProject().timeline.findClip(*id) : std::nullopt;
    if (!found) throw AIError(unknownClipMessage);
    // The range checks run before the first edit, so a call refused by them leaves the clip wholly
    // unchanged.
    checkClipFields(app, editor.getProject().timeline, *found, arguments);

    // Speed is applied before the plain fields, so a duration or trim_in sent in the same call is
    // written after it and has the last word.
    if (auto speed = args::readDouble(arguments, "speed")) editor.setClipSpeed(*id, *speed);
    setClipFields(editor, *id, readClipFields(arguments), "Agent");

    const bool allCaptions = args::readFlag(arguments, "all_captions").value_or(false);
    if (hasAnimationField(arguments)) {
        // all_captions is handed over with the clip's id, and the editor decides which clips that
        // covers; an empty set skips the change.
        const std::set<Uuid> targets = editor.resolveCaptionTargets(*id, allCaptions);
        if (!targets.empty())
            setClipMotion(editor, targets, readClipMotion(arguments), "Agent animation");
    }
    if (auto behind = args::readFlag(arguments, "behind_subject")) {
        const std::set<Uuid> targets = editor.resolveCaptionTargets(*id, allCaptions);
        if (!targets.empty()) setBehindSubject(editor, targets, *behind, "Agent");
    }

    // Looked up again, because the copy in found dates from before the edits. A clip that is gone
    // by now gives an empty object.
    if (auto clip = editor.getProject().timeline.findClip(*id))
        return AgentTools::describeClip(*clip);
    return Json::object();
}

Answer adjustClip(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    // A well-formed id that names no clip changes nothing; names that are no adjustment key
    // and values that are no numbers are skipped, as the tool's rules say.
    if (!id) throw AIError(unknownClipMessage);
    // Anything but an object is treated as no adjustments. The empty object has a name because the
    // pointer may refer to it until the loop ends.
    const Json* adjustments = args::find(arguments, "adjustments");
    const Json empty = Json::object();
    if (!adjustments || !adjustments->is_object()) adjustments = &empty;

    AdjustmentValues values;
    for (const auto& [name, value] : adjustments->items()) {
        const std::optional<AdjustmentKey> key = parseRawValue<AdjustmentKey>(name);
        // Only real JSON numbers count: 0.5 is taken, the text "0.5" is not. Values are passed on
        // as given, with no range applied here.
        if (key && value.is_number()) values.emplace_back(*key, value.get<double>());
    }
    setClipAdjustments(editor, *id, values, "Adjustments (agent)");
    return "OK";
}

}  // namespace pelmora::CoreTools
