#include "factory/FactoryExport.h"

#include "video/MontagePlayer.h"

namespace pelmora {

Task<void> exportMovieForFactory(Project project, std::filesystem::path destination,
                                 CancelToken cancel) {
    ExportSettings settings;
    settings.resolution = ExportSettings::Resolution::p1080;
    settings.codec = ExportSettings::Codec::h264;
    // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
    auto work = onWorker([project = std::move(project), settings, destination, cancel] {
        MontagePlayer::exportMovie(project, settings, destination, {}, cancel.get());
    });
    co_await work;
}

}  // namespace pelmora
