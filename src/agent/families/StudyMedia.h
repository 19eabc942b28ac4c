#pragma once
// What the looking tools share with the other families that read a file or a library asset
// (the talk and 3D tools too): which file the "path" or "asset_id" argument names, a picture
// as the tool's JPEG answer, a picture file's thumbnail, and transparency made visible.

#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include "agent/AgentTool.h"
#include "model/Json.h"

namespace pelmora::StudyTools {

inline constexpr const char* noFileMessage = "No file at ";
inline constexpr const char* noMediaMessage =
    "Give a path to a file or an asset_id from list_media.";
inline constexpr const char* cannotDrawMessage = "Couldn't draw that.";

// "~" and "~/..." lead to the user's home folder; other paths are taken as they are.
std::filesystem::path expandTilde(const std::string& path);

// A non-empty "path" wins (home folder expanded, relative to the current folder) and must name
// a regular file, else AIError "No file at <absolute path>" without a look at "asset_id";
// otherwise the library file of "asset_id"; otherwise AIError(noMediaMessage). The path comes
// from outside: a folder, a pipe or a device is no file and is never opened. Main thread.
std::filesystem::path resolveMedia(const Json& arguments);

// The picture as JPEG at the quality (0...1), "image/jpeg"; AIError(cannotDrawMessage) when
// there is no picture or it does not encode. Any thread.
ToolOutput imageOutput(const std::optional<QImage>& picture, double quality);

// The picture file's first image, upright, within maxSide on its longer side (never enlarged);
// none when it can't be opened or decoded. Any thread.
std::optional<QImage> loadThumbnail(const std::filesystem::path& file, int maxSide);

// A picture with an alpha channel drawn over a grey checkerboard (opaque): square cells of
// side min(w, h) / 24 from 192 pixels on the shorter side, else 8, counted from the top-left
// corner; cells whose column plus row is even are grey 0.62, the others 0.82. A picture
// without alpha is returned as it is. Any thread.
QImage flattenOnCheckerboard(const QImage& picture);

}  // namespace pelmora::StudyTools
