// decal_video: a reference video studied (or its study taken from the cache), every shot's
// elements cut into the library and, by default, the open project rebuilt as an editable copy
// of it. A path wins over an asset id: the path's file is imported and decalled, so the study
// and the cut frames come from one video.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/StudyCache.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/TalkTools.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorDecal.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"

namespace pelmora::TalkTools {

namespace {

// Resolves a video from the arguments, studies it, hands the study to `pelmora::decalVideo` and
// answers with the shot, text and element records as JSON. Control passes through up to three
// awaited steps: import, study, decal. The project can be closed while one is pending, so the
// editor is held by a shared pointer and checked for being open after the study and, when
// rebuilding, after the decal. Each failure message states what had already been changed by that
// point.
constexpr const char* giveVideoMessage = "Give a video: asset_id or path.";
constexpr const char* closedBeforeDecalMessage =
    "The project was closed before the video was decalled; nothing was changed.";
constexpr const char* closedBeforeRebuildMessage =
    "The project was closed before the video was rebuilt; its elements are in the library.";
constexpr std::int64_t defaultElementsPerShot = 2;
constexpr std::int64_t fewestElementsPerShot = 1;
constexpr std::int64_t mostElementsPerShot = 4;

// An empty `path` string counts as no path, so a call with `path: ""` and an `asset_id` still
// takes the library asset.
bool hasPathArgument(const Json& arguments) {
    const std::optional<std::string> path =
        ToolArguments::readString(ToolArguments::member(arguments, "path"));
    return path && !path->empty();
}

Json decalBox(const std::array<double, 4>& box) {
    Json numbers = Json::array();
    for (const double value : box) numbers.push_back(roundTo(value, 3));
    return numbers;
}

}  // namespace

// Records count shots from zero while the answer counts from one: record shot 0 is reported as 1.
Json elementJSON(const VideoDecal::Record& record) {
    return Json{{"shot", record.shot + 1},
                {"asset_id", record.assetID.toString()},
                {"box", decalBox(record.box)}};
}

Task<ToolOutput> decalVideo(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::filesystem::path file = StudyTools::resolveMedia(arguments);
    MediaLibrary& library = AgentTools::appModel().getLibrary();

    std::optional<Asset> asset;
    // Only a call without a path looks the asset up. With a path, `asset` stays empty on purpose
    // so the block below imports the file, even when an `asset_id` was also given.
    if (!hasPathArgument(arguments))
        asset = AgentTools::resolveAsset(library, ToolArguments::member(arguments, "asset_id"));
    if (!asset) {
        // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
        auto importing = MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&library), {file},
                                                          AssetOrigin::imported());
        const std::vector<Asset> imported = co_await importing;
        if (imported.empty()) throw AIError(giveVideoMessage);
        asset = imported.front();
    }
    // Checked after both branches, because a library asset and a freshly imported file can each be
    // something other than a video. A wrong kind stops here, before the study begins.
    if (asset->kind != AssetKind::video) throw AIError(giveVideoMessage);

    auto studying = StudyTools::studyCached(file, true, true);
    VideoStudy study = co_await studying;
    // Holding the shared pointer keeps the editor object alive but does not keep its project open,
    // so this must be asked again after the wait and before anything is cut or rebuilt.
    if (!AgentTools::isOpenEditor(editor)) throw AIError(closedBeforeDecalMessage);

    // A missing count gives 2, and a given one is pulled into 1 to 4: 0 becomes 1 and 9 becomes 4.
    // The result therefore fits the `int` cast below.
    const std::int64_t perShot = std::clamp(
        ToolArguments::readInteger(ToolArguments::member(arguments, "elements_per_shot"))
            .value_or(defaultElementsPerShot),
        fewestElementsPerShot, mostElementsPerShot);
    const bool rebuild =
        ToolArguments::readBool(ToolArguments::member(arguments, "rebuild")).value_or(true);
    const bool keepSound =
        ToolArguments::readBool(ToolArguments::member(arguments, "keep_sound")).value_or(true);

    // The study is moved away here, so `study` must not be read after this call; the answer is
    // built from `result` alone.
    auto decalling =
        pelmora::decalVideo(*editor, *asset, std::move(study), int(perShot), rebuild, keepSound);
    const VideoDecal::Result result = co_await decalling;
    // Without a rebuild the closed project does not matter, and the records are still answered.
    if (rebuild && !AgentTools::isOpenEditor(editor)) throw AIError(closedBeforeRebuildMessage);

    Json elements = Json::array();
    for (const VideoDecal::Record& record : result.records) elements.push_back(elementJSON(record));
    co_return ToolOutput::json(Json{{"shots", result.shots},
                                    {"texts", result.texts},
                                    {"duration", roundTo(result.duration, 2)},
                                    {"elements", std::move(elements)}});
}

}  // namespace pelmora::TalkTools
