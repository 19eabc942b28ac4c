// A scene's movie export into the shot folder and its result line.

#include "automation/SceneReelExport.h"

#include <cstdio>
#include <optional>

#include "automation/ExportOffMain.h"
#include "automation/ShotSession.h"
#include "automation/ShotSizeOverride.h"
#include "video/MontagePlayer.h"

namespace pelmora::Shots {

// The export's result line: the movie's path and the project's length, or the failure.
std::string describeReelExport(const std::string& label, const std::filesystem::path& movie,
                               const std::exception_ptr& failure, double seconds) {
    if (failure) return "EXPORT " + label + " reel failed " + failureMessage(failure);
    char length[32];
    std::snprintf(length, sizeof length, "%.1f", seconds);
    return "EXPORT " + movie.string() + " " + length + "s";
}

Task<std::string> exportSceneReel(std::shared_ptr<ShotSession> session, Project project,
                                  std::string fileName, std::string label) {
    const std::filesystem::path movie = session->folder() / fileName;
    const double seconds = project.timeline.computeDuration();
    // Awaited tasks are named: GCC 12 destroys temporaries of a co_await expression twice.
    auto running = exportOffMain([project = std::move(project), movie] {
        ExportSettings settings;
        settings.resolution = ExportSettings::Resolution::p720;
        settings.codec = ExportSettings::Codec::h264;
        // PELMORA_SHOT_REEL_SIDE (16 to 720 pixels): the process tests export small.
        if (const std::optional<int> side = shotSizeOverride("PELMORA_SHOT_REEL_SIDE", 16, 720))
            settings.exactShortSide = *side;
        // PELMORA_SHOT_REEL_SPAN (1 to 3600 s): only the reel's first seconds.
        if (const std::optional<int> span = shotSizeOverride("PELMORA_SHOT_REEL_SPAN", 1, 3600))
            settings.maxLength = *span;
        MontagePlayer::exportMovie(project, settings, movie, {});
    });
    const std::exception_ptr failure = co_await running;
    co_return describeReelExport(label, movie, failure, seconds);
}

}  // namespace pelmora::Shots
