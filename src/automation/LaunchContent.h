#pragma once
// The demo content every screenshot run starts from: two drawn pictures and two synthetic
// rushes in the media library, and two saved projects, the design "App launch" and the video
// "Did you know… #1". Each call adds a new set (fresh ids); nothing is ever removed.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/CanvasFormat.h"
#include "model/Project.h"
#include "model/TextStyle.h"
#include "platform/core/Task.h"

namespace pelmora {

class AppModel;

namespace Seed {

struct Result {
    Project designProject;
    Project videoProject;
};

// The content cannot be built: the library could not store one of the two pictures.
class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one format of both projects: "tiktok", "TikTok video", 1080 × 1920, "iphone", video.
CanvasFormat launchFormat();
// Style A (the "Hook" title) and style B (the captions).
TextStyle hookStyle();
TextStyle captionStyle();

// The design project with the "Starry night" picture (asset `starryNight`) first among the
// "launch" template's layers, text frames fitted.
Project makeLaunchDesignProject(const Uuid& starryNight);
// The video project: the rush clips when both are given, then the "Sunset" picture, the
// "Hook" title and the nine caption words; the main track packed from 0.
Project makeLaunchVideoProject(const std::vector<Asset>& rushes, const Uuid& sunset);

// Adds the four media and saves both projects (the design one with its thumbnail), then
// reloads the project list. Throws SeedError when a picture cannot be stored. The rushes are
// taken from (and kept in) `keptRushes` when given (makeRush).
Task<Result> makeLaunchContent(AppModel& app,
                               std::optional<std::filesystem::path> keptRushes = std::nullopt);

}  // namespace Seed

}  // namespace pelmora
