// The "reel" group: every kinetic title reel exported to "reel/<label>.mp4" in the shot folder,
// with its frame at 1.6 s beside it as "reel/<label>.png". A failed export is reported and the
// group goes on with the next reel.

#include <filesystem>
#include <system_error>

#include "automation/ExportOffMain.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/TitleReels.h"
#include "video/CompositionStills.h"
#include "video/MontagePlayer.h"

namespace pelmora::Shots {

namespace {

constexpr double kStillTime = 1.6;
constexpr double kStillSide = 720;

}  // namespace

Task<void> exportReels(std::shared_ptr<ShotSession> session,
                       std::vector<Seed::LabelledReel> reels) {
    const std::filesystem::path folder = session->folder() / "reel";
    std::error_code ignored;  // a folder that cannot be made shows in each export's failure
    std::filesystem::create_directories(folder, ignored);

    for (const Seed::LabelledReel& reel : reels) {
        const std::filesystem::path movie = folder / (reel.label + ".mp4");
        // Awaited tasks are named: GCC 12 destroys temporaries of a co_await expression twice.
        auto running = exportOffMain([project = reel.project, movie] {
            ExportSettings settings;
            settings.resolution = ExportSettings::Resolution::p720;
            settings.codec = ExportSettings::Codec::h264;
            MontagePlayer::exportMovie(project, settings, movie, {});
        });
        const std::exception_ptr failure = co_await running;
        if (failure) {
            session->print("EXPORT failed " + reel.label + ": " + failureMessage(failure));
            continue;
        }
        session->print("EXPORT " + std::filesystem::absolute(movie).string());
        if (const auto still =
                CompositionBuilder::renderStill(reel.project, kStillTime, kStillSide))
            writeShot(*session, *still, "reel/" + reel.label);
    }
}

Task<void> runReelGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> /*demo*/) {
    auto exporting = exportReels(std::move(session), Seed::makeMotionTextReels());
    co_await exporting;
}

}  // namespace pelmora::Shots
