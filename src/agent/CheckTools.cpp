/*
 * Offers one tool that has the editor review the open montage and reports what it found.
 * checkVideo reads the sound option, starts the review and suspends until the editor's callback
 * delivers the findings. makeAnswer then turns them into JSON; it needs no editor, so it can be
 * called with any list of findings.
 */
#include "agent/CheckTools.h"

#include <memory>
#include <string>

#include "agent/AgentTools.h"
#include "agent/EditorCompletion.h"
#include "agent/ToolJSON.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::CheckTools {

namespace {

constexpr std::string_view checkDescription =
    "Looks at the finished montage before export (free, on this computer) and returns what a "
    "viewer would notice: words that leave the frame, sit on each other, are cut by their box, "
    "too small for a phone, gone before they can be read, lost in the picture behind them or "
    "hidden by the subject they pass behind; black where a picture should be, a still that never "
    "moves, a missing file; no sound, music that doesn't give way to a voice, a mix too quiet or "
    "too loud (measured in LUFS as exported). weight fix: a viewer will see or hear it, repair "
    "it; look: it may be meant, decide. Each finding has its time (seconds) and clip ids. sound: "
    "false skips listening to the mix. Call it when a montage is done, fix, then call it again.";

Task<ToolOutput> checkVideo(Json arguments) {
    // The shared pointer lives in the coroutine and in the callback below, so the editor outlives
    // the wait.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    // Stays null when the arguments are no object or lack the key. Listening then stays on, as it
    // does for 0 or the text "false".
    const Json* given = arguments.is_object() && arguments.contains("sound") ? &arguments["sound"]
                                                                             : nullptr;
    // Only the Boolean false turns listening off.
    const bool sound = !(given && given->is_boolean() && !given->get<bool>());
    // Joins the callback style of reviewVideo to co_await: `done` is handed to the editor, and
    // calling it supplies the result awaited below.
    EditorCompletion<std::vector<VideoCheck>> reviewing(
        [editor, sound](auto done) { editor->reviewVideo(sound, std::move(done)); });
    const std::optional<std::vector<VideoCheck>> findings = co_await reviewing;
    // A project closed mid-review was never reviewed: no findings is not a clean film.
    if (!findings)
        throw AIError(std::string(AgentTools::noProjectMessage));
    // An empty list is a valid result and answers zero counts with no findings, unlike the missing
    // result refused above.
    co_return ToolOutput::json(makeAnswer(*findings));
}

}  // namespace

// Findings weighted fix, look, fix give to_fix 2, to_look_at 1 and three entries in that order.
// The counts are taken apart from the list, so a finding with any other weight would be listed but
// not counted.
Json makeAnswer(const std::vector<VideoCheck>& findings) {
    long long fixes = 0, looks = 0;
    for (const VideoCheck& check : findings) fixes += check.weight == VideoCheck::Weight::fix;
    for (const VideoCheck& check : findings) looks += check.weight == VideoCheck::Weight::look;
    Json list = Json::array();
    for (const VideoCheck& check : findings) {
        // Made as an array from the start, so a finding without clips shows [] and not null.
        Json clips = Json::array();
        for (const Uuid& clip : check.clips) clips.push_back(clip.toString());
        list.push_back({{"kind", std::string(getRawValue(check.kind))},
                        {"weight", std::string(getRawValue(check.weight))},
                        {"time", AgentTools::roundHundredths(check.time)},
                        {"clips", std::move(clips)},
                        {"title", check.title},
                        {"detail", check.detail}});
    }
    return {{"to_fix", fixes}, {"to_look_at", looks}, {"findings", std::move(list)}};
}

std::vector<AgentTool> makeTools() {
    static const std::vector<AgentTool> tools{AgentTool{
        .name = "check_video",
        .description = std::string(checkDescription),
        .properties = {{"sound", {{"type", "boolean"}}}},
        .required = {},
        .run = &checkVideo,
    }};
    return tools;
}

}  // namespace pelmora::CheckTools
