#pragma once
// The video decal's operations on the open project: a reference video's shots cut into
// library pictures, the montage rebuilt from its study over them ("Decal the video"), and the
// picture of one image clip swapped ("Replace picture"). Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/ProjectEditor.h"
#include "editor/VideoDecal.h"
#include "model/Asset.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "study/VideoStudy.h"

namespace pelmora {

using DecalProgress = std::function<void(const std::string&)>;
inline constexpr std::string_view decalEditName = "Decal the video";
inline constexpr std::string_view replacePictureEditName = "Replace picture";

// The video's shots cut into library pictures and, with `rebuild`, the montage rebuilt from
// the study over them. Without a library file for the video: the empty result at once,
// nothing changed, no progress. Otherwise `progress` gets "Cutting out the elements of N
// shots…", four shots are cut out at once on the worker pool (VideoDecal::cutOutShot), the
// cuts are stored in shot and element order (VideoDecal::storeCuts: "Shot N · element k",
// edited by "decal", tagged "decal", "shot-N" and the video's name) and the timing line goes
// to standard error. An editor closed (or destroyed) meanwhile is not touched again: no
// rebuild, the pictures stay in the library. A negative count takes no element. Never throws.
Task<VideoDecal::Result> decalVideo(ProjectEditor& editor, Asset asset, VideoStudy study,
                                    int elementsPerShot, bool rebuild, bool keepSound,
                                    DecalProgress progress = {});

// "Decal the video": the montage replaced by the study's rebuilt copy (DecalRebuild) with the
// decals whose shot and library picture are found; the video's sound only with `keepSound`
// when it has sound. `progress` first gets "Rebuilding it…". Returns the number of text clips
// made.
std::int64_t rebuildFromStudy(ProjectEditor& editor, const VideoStudy& study,
                              const std::vector<VideoDecal::Record>& records, const Asset& video,
                              bool keepSound, const DecalProgress& progress = {});

// "Replace picture": the clip shows the asset fitted inside its old frame and centred there
// (replaceClipPicture). A clip that isn't found, or isn't a picture, changes nothing.
void replacePictureInClip(ProjectEditor& editor, const Uuid& clipID, const Asset& asset);

}  // namespace pelmora
