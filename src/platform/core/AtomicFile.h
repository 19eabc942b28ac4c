#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// Replaces `target` with `bytes` so that a reader sees either the old file or the whole new one:
// the bytes go to a temporary file beside the target (hidden, ending in ".tmp", so folder scans
// that look for ".json" never pick it up), are flushed to disk, and the temporary file is renamed
// over the target. An existing target keeps its permissions. False when any step fails; the old
// file is then untouched and no temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Copies `source` to `target` the same way: the target appears whole or not at all.
bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace pelmora
