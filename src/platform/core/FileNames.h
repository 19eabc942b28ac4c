#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// True when `name` can be joined to a folder without leaving it: not empty, at most 255 bytes,
// not "." or "..", and free of '/', '\\', NUL and other control characters. Names read from
// files or passed in by callers must pass this before they become paths.
bool isPlainFileName(std::string_view name);

// A file extension made safe to put after "<id>.": 1 to 10 ASCII letters and digits, returned in
// lower case. Nothing for an empty extension or one holding anything else (dots, separators,
// blanks, non-ASCII).
std::optional<std::string> sanitizeExtension(std::string_view extension);

// True when `extension`, put after "<36-character id>.", gives a plain file name of its own:
// not empty, no leading dot, no "..", no '/', '\\', NUL or other control character, and short
// enough. Case, inner dots ("tar.gz") and any other character are kept as they are.
bool isPlainExtension(std::string_view extension);

// `folder / name` when `name` is a plain file name, else nothing.
std::optional<std::filesystem::path> joinPlainFileName(const std::filesystem::path& folder,
                                                       std::string_view name);

// The extension of a path's last component without its dot, lower-cased ASCII ("" when none).
// "archive.tar.GZ" gives "gz"; ".hidden" and "name." give "".
std::string lowercaseExtension(const std::filesystem::path& path);

}  // namespace pelmora
