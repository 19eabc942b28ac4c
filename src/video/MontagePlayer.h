#pragma once
// The montage's exports: the whole montage as an MP4 movie (H.264 or HEVC with AAC sound), its
// start as a looping GIF, its sound as M4A; the user's size and codec choice; the export error
// table. Exports build their own composition at their own scale and use none of a preview's
// state. They block: run them off the main thread. Progress callbacks are called on the
// exporting thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Project.h"
#include "platform/core/Cancellation.h"

namespace pelmora {

struct ExportSettings {
    enum class Resolution { p720, p1080, p1440, p2160 };
    enum class Codec { h264, hevc };

    Resolution resolution = Resolution::p1080;
    Codec codec = Codec::h264;
    // Used instead of the resolution's short side when present and at least 16.
    std::optional<double> exactShortSide;

    static const std::vector<Resolution>& allResolutions();
    static const std::vector<Codec>& allCodecs();
    // "720p", "1080p", "2K", "4K"; "H.264", "HEVC".
    static std::string_view rawValue(Resolution resolution);
    static std::string_view rawValue(Codec codec);
    static std::optional<Resolution> resolutionFromRaw(std::string_view text);
    static std::optional<Codec> codecFromRaw(std::string_view text);
    static int shortSide(Resolution resolution);

    bool operator==(const ExportSettings&) const = default;
};

// An export failure in the "Pelmora" domain; `what()` is the user's text. Codes: 1 a frame the
// compositor could not draw, 2 no encoder ("Export isn't available on this computer", "Audio
// export isn't available on this computer"), 3 no sound to export, 4 the GIF could not be
// made (also for a frame rate or length it cannot hold), 5 the GIF could not be written (also
// without any frame), 6 a movie size out of range (a side above kMaxExportSide or below 1).
struct ExportError : std::runtime_error {
    ExportError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    static constexpr std::string_view domain = "Pelmora";
    int code;
};

// An export stopped by its cancellation: the file at the destination, if any, is untouched and
// nothing of the new one is left.
struct ExportCancelled : std::runtime_error {
    static constexpr std::string_view message = "The export was cancelled.";
    ExportCancelled() : std::runtime_error(std::string(message)) {}
};

class MontagePlayer {
public:
    using Progress = std::function<void(double)>;

    // The longest side a movie export renders, in pixels.
    static constexpr int kMaxExportSide = 8192;

    // The movie's scale from project points to pixels: the short side (exactShortSide when
    // at least 16, else the resolution's) over the canvas's short side (at least 1).
    static double movieScale(const Project& project, const ExportSettings& settings);

    // The montage to an MP4 at `destination` (an existing file is replaced only on success).
    // A set `cancellation` stops it at the next frame with ExportCancelled.
    static void exportMovie(const Project& project, const ExportSettings& settings,
                            const std::filesystem::path& destination, const Progress& progress,
                            const Cancellation* cancellation = nullptr);
    // The first `maxDuration` seconds as a GIF looping for ever, frames at most `maxSide`
    // pixels on the longer side.
    static void exportGIF(const Project& project, const std::filesystem::path& destination,
                          double maxSide, double fps, double maxDuration,
                          const Progress& progress = {});
    // The mixed sound as M4A.
    static void exportSound(const Project& project, const std::filesystem::path& destination,
                            const Progress& progress = {});
};

}  // namespace pelmora
