// script_to_video: a short script made into a video in one step by the editor's script to
// video; the song by asset id, where in it to start (seconds, or "drop": a few beats before
// its first drop), the style, the brand and the call to action.

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/TalkTools.h"
#include "appmodel/AppModel.h"
#include "autoedit/MusicEdit.h"
#include "autoedit/ScriptVideo.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora::TalkTools {

namespace {

constexpr std::string_view closedBeforeScriptVideo =
    "The project was closed before the video was made; nothing was changed.";

std::optional<std::string> readScriptText(const Json& arguments, std::string_view key) {
    return ToolArguments::readString(ToolArguments::member(arguments, key));
}

// The song's file when it is there.
std::optional<std::filesystem::path> findSongFile(const Asset& song) {
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(song.id);
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error)) return std::nullopt;
    return file;
}

}  // namespace

Task<ToolOutput> scriptToVideo(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<Asset> song = AgentTools::resolveAsset(
        AgentTools::appModel().getLibrary(), ToolArguments::member(arguments, "song"));

    double from = 0;
    const Json* fromValue = ToolArguments::member(arguments, "from");
    if (fromValue && fromValue->is_number()) {
        from = fromValue->get<double>();
    } else if (fromValue && fromValue->is_string() && fromValue->get<std::string>() == "drop" &&
               song) {
        if (const std::optional<std::filesystem::path> file = findSongFile(*song)) {
            // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
            auto finding = MusicEdit::startBeforeDrop(*file);
            from = co_await finding;
            if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(closedBeforeScriptVideo));
        }
    }

    const std::string script = readScriptText(arguments, "script").value_or("");
    const std::optional<std::string> styleName = readScriptText(arguments, "style");
    const ScriptVideo::Style style =
        (styleName ? ScriptVideo::parseStyle(*styleName) : std::nullopt).value_or(ScriptVideo::Style::hype);

    auto making = editor->makeScriptVideo(script, style, song, from,
                                          readScriptText(arguments, "brand"),
                                          readScriptText(arguments, "cta"));
    const ScriptVideo::Result result = co_await making;
    co_return ToolOutput::json(Json{{"cards", result.cards},
                                    {"duration", roundTo(result.duration, 1)},
                                    {"icons_3d", result.icons},
                                    {"bpm", result.bpm ? Json(roundTo(*result.bpm, 1)) : Json(nullptr)}});
}

}  // namespace pelmora::TalkTools
