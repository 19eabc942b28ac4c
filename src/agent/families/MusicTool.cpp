// add_music: the sound of a library asset, or of a file imported first, on an audio track.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "agent/AgentTools.h"
#include "agent/MediaFileCheck.h"
#include "agent/ToolArguments.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/StudyTools.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::StudyTools {

namespace {

constexpr const char* noSourceMessage = "Give a path or an asset_id.";

// The path comes from outside: only a regular file (or a link to one) is read, never a folder,
// a pipe or a device, whose reading could hang or never end. The copy and the probe run off the
// main thread: a long song does not stall the window.
Task<std::optional<Asset>> importSong(QPointer<MediaLibrary> library, std::string path) {
    const std::filesystem::path url = expandTilde(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(url, error)) co_return std::nullopt;
    // Probed before it becomes an asset: a file that plays nothing is not imported.
    auto checking = onWorker([url] { return MediaFileCheck::whyNotImportable(url); });
    if (const std::optional<std::string> reason = co_await checking) co_return std::nullopt;
    auto importing = MediaLibrary::importFilesOffMain(library, {url}, AssetOrigin::imported());
    const std::vector<Asset> imported = co_await importing;
    if (imported.empty()) co_return std::nullopt;
    co_return imported.front();
}

}  // namespace

Task<ToolOutput> addMusic(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    MediaLibrary& library = AgentTools::appModel().getLibrary();

    std::optional<Asset> asset;
    if (auto id = ToolArguments::readUUID(ToolArguments::member(arguments, "asset_id")))
        asset = library.findAsset(*id);
    if (!asset) {
        const std::optional<std::string> path = readText(arguments, "path");
        if (!path) throw AIError(noSourceMessage);
        // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
        auto importing = importSong(QPointer<MediaLibrary>(&library), *path);
        asset = co_await importing;
        if (!asset) throw AIError(noSourceMessage);
        // The project may have closed meanwhile: nothing is added to another one.
        if (!AgentTools::isOpenEditor(editor))
            throw AIError(std::string(AgentTools::noProjectMessage));
    }

    if (asset->kind != AssetKind::audio && asset->kind != AssetKind::video)
        throw AIError("add_music: " + asset->name + " is " +
                      (asset->kind == AssetKind::image ? "a picture" : "a 3D model") +
                      ", not a sound or a video.");

    const double trimIn = std::max(readSeconds(arguments, "trim_in").value_or(0.0), 0.0);
    Layer layer = makeNewLayer(asset->name,
                               LayerContent::audio(MediaContent{asset->id, {{0, 0}, {1, 1}}}),
                               {{0, 0}, {0, 0}});
    const double duration =
        std::max(readSeconds(arguments, "duration").value_or(asset->duration - trimIn), 0.1);
    Clip clip = makeNewClip(std::move(layer),
                            std::max(readSeconds(arguments, "start").value_or(0.0), 0.0), duration);
    clip.trimIn = trimIn;
    clip.volume = std::clamp(readNumber(arguments, "volume").value_or(1.0), 0.0, 2.0);
    const Uuid clipID = clip.id;
    editor->insertClip(std::move(clip), TrackKind::audio, "Add music");
    co_return ToolOutput::json({{"clip_id", clipID.toString()}, {"asset_id", asset->id.toString()}});
}

}  // namespace pelmora::StudyTools
