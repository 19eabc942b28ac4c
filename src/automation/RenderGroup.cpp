// The "render" group: the demo design page and three montage frames rendered without the
// window, and the demo montage exported as a movie, a GIF and an M4A sound, one "EXPORT" line
// per export.

#include <algorithm>
#include <charconv>
#include <exception>
#include <system_error>

#include <QImageReader>
#include <QString>

#include <fmt/format.h>

#include "automation/ExportOffMain.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/ShotSizeOverride.h"
#include "platform/media/MediaProbe.h"
#include "render/RenderScope.h"
#include "video/CompositionStills.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace Shots {

namespace {

// The shortest decimal text that reads back as the same number: 0.5, 2.5, 4.2.
std::string shortestDecimal(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::uintmax_t kibibytes(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size / 1024;
}

// The error's whole text: the domain and code of an export error with its message.
std::string fullDescription(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ExportError& error) {
        return fmt::format("Error Domain={} Code={} \"{}\"", ExportError::domain, error.code,
                           error.what());
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

Task<void> runRenderGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo) {
    const Project design = demo->designProject;
    const Project video = demo->videoProject;
    if (!design.designs.empty()) {
        const RenderScope scope = RenderScope::init(design.designs, {});
        if (const std::optional<QImage> page = RenderScope::renderDesign(design.designs[0], scope, 1080))
            writeShot(*session, *page, "20-render-design");
    }

    for (double time : {0.5, 2.5, 4.2}) {
        auto grab = CompositionBuilder::grabFrame(video, time, 720);
        std::optional<QImage> frame = co_await grab;
        if (frame) writeShot(*session, *frame, "21-render-montage-" + shortestDecimal(time));
    }

    const std::filesystem::path movie = session->folder() / "22-export.mp4";
    // Awaited tasks are named: GCC 12 destroys temporaries of a co_await expression twice.
    // PELMORA_SHOT_REEL_SIDE (16 to 720 pixels): the process tests export small.
    const std::optional<int> smallSide = shotSizeOverride("PELMORA_SHOT_REEL_SIDE", 16, 720);
    // PELMORA_SHOT_REEL_SPAN (1 to 3600 s): only the movie's first seconds.
    const std::optional<int> span = shotSizeOverride("PELMORA_SHOT_REEL_SPAN", 1, 3600);
    auto movieExport = exportOffMain([video, movie, smallSide, span] {
        ExportSettings settings;
        settings.resolution = ExportSettings::Resolution::p720;
        settings.codec = ExportSettings::Codec::h264;
        if (smallSide) settings.exactShortSide = *smallSide;
        if (span) settings.maxLength = *span;
        MontagePlayer::exportMovie(video, settings, movie, {});
    });
    std::exception_ptr failure = co_await movieExport;
    if (failure) {
        session->print("EXPORT failed " + fullDescription(failure));
    } else {
        const std::optional<MediaProbe> probe = probeMediaFile(movie);
        if (!probe || !probe->duration)
            session->print("EXPORT failed the written movie has no duration");
        else
            session->print(fmt::format("EXPORT ok {:.2f}s {} KB", *probe->duration, kibibytes(movie)));
    }

    const std::filesystem::path gif = session->folder() / "23-export.gif";
    // The GIF's first 4 s, or the span's when shorter.
    auto gifExport =
        exportOffMain([video, gif, longerSide = smallSide.value_or(540), seconds = std::min(span.value_or(4), 4)] {
            MontagePlayer::exportGIF(video, gif, longerSide, 12, seconds);
        });
    failure = co_await gifExport;
    if (failure) {
        session->print("EXPORT gif failed " + fullDescription(failure));
    } else {
        QImageReader reader(QString::fromStdString(gif.string()));
        const int pictures = reader.canRead() ? std::max(reader.imageCount(), 0) : 0;
        session->print(fmt::format("EXPORT gif {} frames {} KB", pictures, kibibytes(gif)));
    }

    const std::filesystem::path sound = session->folder() / "24-export.m4a";
    auto soundExport =
        exportOffMain([video, sound] { MontagePlayer::exportSound(video, sound); });
    failure = co_await soundExport;
    if (failure) {
        session->print("EXPORT m4a failed " + failureMessage(failure));
    } else {
        const std::optional<MediaProbe> probe = probeMediaFile(sound);
        if (!probe || !probe->duration)
            session->print("EXPORT m4a failed the written sound has no duration");
        else
            session->print(fmt::format("EXPORT m4a {:.2f}s", *probe->duration));
    }
}

}  // namespace Shots

}  // namespace pelmora
