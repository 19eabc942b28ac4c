// talk_edit: a clip of someone talking made into a tight video in one step by the editor's
// talking-head designer; answers what was removed and placed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolArguments.h"
#include "agent/families/TalkClipWords.h"
#include "agent/families/TalkTools.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::TalkTools {

namespace {

constexpr std::string_view nothingToEditMessage = "Nothing to edit: no speech found in this clip.";
constexpr std::string_view closedWhileEditingMessage =
    "The project was closed while the talk was being edited.";

Json describeTalkResult(const TalkResult& result) {
    Json removed = Json::object();
    // Counts keyed by kind of removal; with nothing removed the answer still carries an empty
    // object.
    for (const auto& [kind, count] : result.removed) removed[kind] = count;
    Json screenshots = Json::array();
    // A screenshot that has no time is still listed, with "at" null, so the model can see it was
    // not given a place.
    for (const TalkScreenshotPlacement& shot : result.screenshots)
        screenshots.push_back(
            Json{{"name", shot.name}, {"at", shot.at ? Json(roundTo(*shot.at, 1)) : Json(nullptr)}});
    return Json{{"speech_before", roundTo(result.speechBefore, 1)},
                {"speech_after", roundTo(result.speechAfter, 1)},
                {"video_after", roundTo(result.durationAfter, 1)},
                {"removed", std::move(removed)},
                {"pieces", result.pieces},
                {"designs", result.designs},
                {"icons_3d", result.icons},
                {"screenshots", std::move(screenshots)}};
}

}  // namespace

Task<ToolOutput> talkEdit(Json arguments) {
    // Shared ownership keeps the editor alive across both waits, but not its project open, hence
    // the isOpenEditor checks after each.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<Uuid> clipID = ToolArguments::readUUID(ToolArguments::member(arguments, "clip_id"));
    // Checked before loadClipWords, which would otherwise answer with held words for a clip that
    // has left the timeline.
    if (!clipID || !editor->getProject().timeline.findClip(*clipID)) throw AIError("unknown clip_id");
    const std::optional<std::string> language =
        ToolArguments::readString(ToolArguments::member(arguments, "language"));
    auto loading = loadClipWords(*clipID, language);
    std::vector<TranscriptWord> words = co_await loading;
    if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(closedWhileEditingMessage));

    // Must come before the options, because target_fraction is a share of these seconds, and
    // before the words are moved into designTalk.
    const double speech = measureWholeSpeech(*clipID, groupTalkSentences(words));
    TalkOptions options = readTalkOptions(arguments, speech);
    auto designing = editor->designTalk(*clipID, std::move(words), std::move(options));
    const std::optional<TalkResult> result = co_await designing;
    // An absent result can mean a closed project or a clip without speech. The closed project is
    // tested first, so that it is not reported as missing speech.
    if (!result) {
        if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(closedWhileEditingMessage));
        throw AIError(std::string(nothingToEditMessage));
    }
    // The clip has just been re-cut, so its held words are dropped. A failed edit does not get
    // here and leaves them cached for another try.
    clipWordCache().remove(*clipID);
    co_return ToolOutput::json(describeTalkResult(*result));
}

}  // namespace pelmora::TalkTools
