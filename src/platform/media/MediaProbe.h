#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pelmora {

// The first video track of a media file.
struct MediaVideoTrack {
    // The picture as shown: the coded size stretched by the pixel aspect ratio, then turned by
    // the track's display matrix (a quarter turn swaps width and height).
    std::int64_t width = 0;
    std::int64_t height = 0;
    // The track's average frame rate as the file states it (29.97 for NTSC); nothing when the
    // file states none.
    std::optional<double> nominalFrameRate;
    // The display matrix as stored, (a, b, c, d, tx, ty): a stored pixel (x, y) shows at
    // (a x + c y + tx, b x + d y + ty). The identity when the file states none.
    std::array<double, 6> displayMatrix{1, 0, 0, 1, 0, 0};
};

struct MediaProbe {
    std::optional<double> duration;        // seconds, finite; nothing when the file states none
    std::optional<MediaVideoTrack> video;  // nothing for sound files (cover art does not count)
    bool hasAudio = false;
};

// Reads a movie or sound file's properties through FFmpeg. Nothing when the file cannot be
// opened as media. Safe to call from any thread.
std::optional<MediaProbe> probeMediaFile(const std::filesystem::path& path);

}  // namespace pelmora
