// The generating tools: a picture, a video shot or a voice-over made by the generation centre,
// landed in the media library and, where asked, placed into the open project.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/GenerationChoices.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "sound/LocalVoices.h"

namespace pelmora::CoreTools {
namespace {

// Our own wording: the asset is made, but the project it was meant for is no longer open, so
// it is left in the library rather than placed into a project nobody saves.
std::string closedEditorMessage(std::string_view what, const Asset& asset) {
    return "The project was closed before the " + std::string(what) +
           " was ready, so it was not placed. It is in the media library as asset " +
           asset.id.toString() + ".";
}

}  // namespace

Task<Answer> generateImage(Json arguments) {
    AppModel& app = AgentTools::appModel();
    const AppSettings& settings = app.getSettings();
    const AIModel model = GenerationChoices::imageModel(
        args::readText(arguments, "model").value_or(settings.imageModel()));
    const std::string prompt = args::readText(arguments, "prompt").value_or("");
    const std::string aspect = args::readText(arguments, "aspect_ratio").value_or("1:1");
    // The agent's transparent picture is a sticker only: never tagged an element, which with
    // community sharing on would queue it for the public library without the user choosing it.
    const bool transparent = args::readFlag(arguments, "transparent").value_or(false);
    Task<std::vector<Asset>> job = app.getGenerator().generateImage(
        prompt, model, aspect, settings.imageResolution(), 1, {}, transparent, false);
    const std::vector<Asset> assets = co_await job;

    // The editor open now, whichever it is; none, and the pictures stay in the library.
    ProjectEditor* editor = AgentTools::appModel().getEditor();
    if (editor && !assets.empty()) {
        const std::optional<std::string> target = args::readText(arguments, "add_to");
        if (target == "design")
            editor->addImageLayer(assets.front(), std::nullopt, false);
        else if (target == "timeline")
            editor->addAssetClip(assets.front(), editor->getPlayhead(), false);
    }
    Json list = Json::array();
    for (const Asset& asset : assets) list.push_back(AgentTools::assetJSON(asset));
    co_return list;
}

Task<Answer> generateVideo(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    AppModel& app = AgentTools::appModel();
    const AIModel model = GenerationChoices::videoModel(
        args::readText(arguments, "model").value_or(app.getSettings().videoModel()));
    const int seconds =
        GenerationChoices::nearestDuration(model, args::readDouble(arguments, "duration"));
    const Size canvas = editor->getCanvasSize();
    const std::string aspect = GenerationChoices::videoAspect(model, canvas.width >= canvas.height);
    const std::optional<std::string> resolution =
        model.resolutions.empty() ? std::nullopt : std::optional(model.resolutions.front());
    const std::string prompt = args::readText(arguments, "prompt").value_or("");
    Task<Asset> job = app.getGenerator().generateVideo(prompt, model, seconds, aspect, resolution,
                                                       std::nullopt, model.hasAudio);
    const Asset asset = co_await job;

    if (!AgentTools::isOpenEditor(editor)) throw AIError(closedEditorMessage("video", asset));
    editor->addAssetClip(asset, editor->getProject().timeline.computeDuration(), false);
    co_return AgentTools::assetJSON(asset);
}

Task<Answer> generateVoice(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    AppModel& app = AgentTools::appModel();
    const AppSettings& settings = app.getSettings();
    // Chosen on a worker: listing this computer's voices waits for a synthesis under way.
    auto choosing = onWorker([name = args::readText(arguments, "voice")
                                         .value_or(std::string(GenerationChoices::defaultVoice)),
                              locale = settings.transcriptionLocale(),
                              custom = settings.customVoices()] {
        return GenerationChoices::voice(name, locale, custom, LocalVoices::listVoices);
    });
    const VoiceChoice voice = co_await choosing;
    const std::optional<double> start = args::readDouble(arguments, "start");
    const std::string text = args::readText(arguments, "text").value_or("");
    Task<Asset> job = app.getGenerator().generateVoice(text, voice);
    const Asset asset = co_await job;

    if (!AgentTools::isOpenEditor(editor)) throw AIError(closedEditorMessage("voice-over", asset));
    // Clamped as every core tool clamps times, and never before the timeline's start.
    const double at = start ? std::max(boundSeconds(*start), 0.0) : editor->getPlayhead();
    editor->addAssetClip(asset, at, false);
    co_return AgentTools::assetJSON(asset);
}

}  // namespace pelmora::CoreTools
