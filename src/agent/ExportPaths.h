#pragma once
// The files the export tools write, from the path a client gives: a leading tilde is the user's
// home, and only an absolute path is taken, so that a file never lands wherever the application
// happened to start.

#include <filesystem>
#include <string>
#include <string_view>

namespace pelmora::ExportPaths {

inline constexpr std::string_view relativePathMessage = "Give an absolute path.";

// "~" and "~/..." are the user's home; anything else (another user's "~name" included) is
// taken as written.
std::filesystem::path expandHome(const std::string& path);

// The path with its tilde expanded; fails with AIError(relativePathMessage) when it is not
// absolute.
std::filesystem::path requireAbsolute(const std::string& path);

// The file with `extension` (".mp4") added unless its name already ends with it, in any letter
// case: "Cut.txt" becomes "Cut.txt.mp4", as the export sheet names files. A path that names no
// file (it ends with a slash) is left as it is.
std::filesystem::path withExtension(std::filesystem::path file, std::string_view extension);

}  // namespace pelmora::ExportPaths
