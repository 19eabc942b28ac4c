// The video decal: every shot's elements cut out of its middle frame into the library, and the
// montage rebuilt from the study over them in one edit.

#include "editor/ProjectEditorDecal.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <QPointer>

#include "editor/DecalRebuild.h"
#include "model/ClipPicture.h"
#include "platform/core/BoundedMap.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {

// The asset and the study are taken by value so that they outlive the suspension below; the editor
// is a reference and may be gone after it.
Task<VideoDecal::Result> decalVideo(ProjectEditor& editor, Asset asset, VideoStudy study,
                                    int elementsPerShot, bool rebuild, bool keepSound,
                                    DecalProgress progress) {
    VideoDecal::Result result;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset.id);
    // Leaves before the first progress message, with the shot count and duration still unset.
    if (!file) co_return result;
    result.shots = std::int64_t(study.shots.size());
    result.duration = study.duration;
    if (progress)
        progress("Cutting out the elements of " + std::to_string(study.shots.size()) +
                 " shots\u2026");
    const auto start = std::chrono::steady_clock::now();

    // What the cut-outs come back to: the library outlives the editor, which may be closed
    // or gone by then; the editor is touched again only while it is alive.
    const QPointer<MediaLibrary> library(&editor.getApp().getLibrary());
    // Watched weakly, so that waiting for the worker does not keep the editor's flag alive.
    const std::weak_ptr<const bool> alive = editor.watchAlive();
    const int perShot = std::max(elementsPerShot, 0);
    // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
    auto cutting = onWorker([shots = study.shots, file = *file, perShot] {
        // The lambda holds its own copies of the shots and the path, so the worker reads nothing
        // from the editor or the study.
        return boundedMap(shots, VideoDecal::shotWidth,
                          [&file, perShot](const VideoStudy::Shot& shot) {
                              return VideoDecal::cutOutShot(shot, file, perShot);
                          });
    });
    const std::vector<std::vector<VideoDecal::Cut>> cuts = co_await cutting;

    // The library pointer turns null if the library is destroyed during the wait; the records then
    // stay empty.
    if (library) {
        result.records = VideoDecal::storeCuts(
            cuts, asset.name,
            [library](const VideoDecal::Cut& cut, std::string name, std::vector<std::string> tags) {
                return library->addData(cut.png, AssetKind::image, std::move(name), "png",
                                        AssetOrigin::edited(VideoDecal::decalTool),
                                        std::move(tags));
            });
    }
    // An expired flag and a flag that reads false both mean the editor must not be touched. The
    // lock is held through the rebuild.
    const std::shared_ptr<const bool> held = alive.lock();
    if (rebuild && held && *held) {
        result.texts = rebuildFromStudy(editor, study, result.records, asset, keepSound, progress);
    } else {
        // Without a rebuild this is the number of texts in the study; with one it is the number of
        // clips made, which is lower when a text gives no clip.
        result.texts = std::int64_t(study.texts.size());
    }
    VideoDecal::logDecalTime(start);
    co_return result;
}

// Gathers every clip first while only reading the project and the library, then replaces the
// tracks in a single edit, so the montage is never left half rebuilt.
std::int64_t rebuildFromStudy(ProjectEditor& editor, const VideoStudy& study,
                              const std::vector<VideoDecal::Record>& records, const Asset& video,
                              bool keepSound, const DecalProgress& progress) {
    using namespace DecalRebuild;
    if (progress) progress("Rebuilding it\u2026");
    const Project& project = editor.getProject();
    const Size canvas = project.format.size;
    // Kept at 1 or more for the clip makers that get this value.
    const int fps = std::max(project.timeline.fps, 1);
    const MediaLibrary& library = editor.getApp().getLibrary();

    RebuildClips clips;
    for (const VideoStudy::Shot& shot : study.shots)
        clips.backgrounds.push_back(makeBackgroundClip(shot, canvas, fps));
    for (const VideoDecal::Record& record : records) {
        // Matched by the shot's own index, not by its position in the list: a record for shot 3
        // looks for the entry whose index is 3, wherever it stands.
        const auto shot = std::find_if(study.shots.begin(), study.shots.end(),
                                       [&](const VideoStudy::Shot& s) { return s.index == record.shot; });
        // A record whose shot or picture is not found is skipped alone; the other decals still
        // land.
        if (shot == study.shots.end()) continue;
        const std::optional<Asset> asset = library.findAsset(record.assetID);
        if (!asset) continue;
        clips.decals.push_back(makeDecalClip(*shot, *asset, record.box, canvas, fps));
    }
    for (const VideoStudy::TextEvent& text : study.texts)
        if (std::optional<Clip> clip = makeTextClip(text, canvas)) clips.texts.push_back(std::move(*clip));
    clips.camera = makeCameraClip(study, canvas, project.timeline.fps);
    for (const double flash : study.flashes) clips.flashes.push_back(makeFlashClip(flash, canvas));
    // The sound clip takes the study's duration and stays unset when the video has no sound.
    if (keepSound && video.hasAudio) clips.sound = makeSoundClip(video, study.duration);

    const std::int64_t texts = std::int64_t(clips.texts.size());
    editor.editProject(decalEditName, [&clips](Project& changed) { rebuildTracks(changed, clips); });
    return texts;
}

void replacePictureInClip(ProjectEditor& editor, const Uuid& clipID, const Asset& asset) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    // Checked before the edit is started, so a wrong clip never reaches updateClip.
    if (!clip || !clip->layer.isImageLayer()) return;
    editor.updateClip(clipID, replacePictureEditName,
                      [&asset](Clip& changed) { replaceClipPicture(changed, asset); });
}

}  // namespace pelmora
