#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pelmora {

// What a raster image file says about its first picture, read from its header without decoding
// the pixels where the format allows.
struct ImageProperties {
    std::int64_t pixelWidth = 0;  // as stored, before the orientation is applied
    std::int64_t pixelHeight = 0;
    int orientation = 1;  // EXIF orientation, 1 (upright) to 8
    bool hasAlpha = false;

    // Orientations 5 to 8 turn the picture by a quarter turn.
    bool isQuarterTurned() const { return orientation >= 5 && orientation <= 8; }
    std::int64_t orientedWidth() const { return isQuarterTurned() ? pixelHeight : pixelWidth; }
    std::int64_t orientedHeight() const { return isQuarterTurned() ? pixelWidth : pixelHeight; }
};

// The properties of a raster image file. Nothing when no image reader accepts the file, and
// nothing for SVG, which has no pixel size of its own (draw it with readImageScaled).
std::optional<ImageProperties> readImageProperties(const std::filesystem::path& path);

}  // namespace pelmora
