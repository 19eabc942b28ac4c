#pragma once
// Whether a file the agent is asked to import can become an asset: a file that is there, and a
// picture, a movie, a sound or a 3D model this computer can read. Any thread.

#include <filesystem>
#include <optional>
#include <string>

namespace pelmora::MediaFileCheck {

// Why the file at `path` cannot be imported ("no such file", "empty file", "a folder, not a
// file", "not an absolute path", "not a picture or movie this computer can read", "picture too
// large …"), or nothing.
std::optional<std::string> whyNotImportable(const std::filesystem::path& path);

}  // namespace pelmora::MediaFileCheck
