// A scene's movie export into the shot folder and its result line.

#include "automation/SceneReelExport.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "automation/ExportOffMain.h"
#include "automation/ShotSession.h"
#include "video/MontagePlayer.h"

namespace pelmora::Shots {

namespace {

// The reels' short side when PELMORA_SHOT_REEL_SIDE names one from 16 to 720 pixels: the process
// tests export small, as under the sanitizers a reel's time goes by its pixels.
std::optional<double> reelShortSideOverride() {
    const char* text = std::getenv("PELMORA_SHOT_REEL_SIDE");
    if (!text) return std::nullopt;
    int side = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, side);
    if (error != std::errc() || stop != end || side < 16 || side > 720) return std::nullopt;
    return side;
}

}  // namespace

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
        settings.exactShortSide = reelShortSideOverride();
        MontagePlayer::exportMovie(project, settings, movie, {});
    });
    const std::exception_ptr failure = co_await running;
    co_return describeReelExport(label, movie, failure, seconds);
}

}  // namespace pelmora::Shots
