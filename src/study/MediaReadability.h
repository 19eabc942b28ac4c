#pragma once
// Whether a media file is what its asset says: a picture, a movie or a sound this computer can
// read. The import tool asks before a file becomes an asset; the video check asks of the media
// every clip shows. Any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "model/Asset.h"

namespace pelmora::MediaReadability {

inline constexpr const char* unreadableReason = "not a picture or movie this computer can read";
// Pictures beyond this many pixels cannot be decoded whole by any view here.
inline constexpr double largestPicturePixels = 100e6;

// How far a movie is read: its index only, or also its first picture.
enum class Depth { probe, firstPicture };

// Why `file` cannot be read as media of `kind` ("no such file", "empty file", "cannot be read",
// the unreadable reason, "picture too large …"), or nothing (3D models are not probed).
std::optional<std::string> whyUnreadable(const std::filesystem::path& file, AssetKind kind,
                                         Depth depth = Depth::probe);

}  // namespace pelmora::MediaReadability
