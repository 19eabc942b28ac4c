/*
 * Runs the cheap path checks before the file's content is examined, and returns the first reason
 * found.
 */
#include "agent/MediaFileCheck.h"

#include <system_error>

#include "state/MediaLibrary.h"
#include "study/MediaReadability.h"

namespace pelmora::MediaFileCheck {

std::optional<std::string> whyNotImportable(const std::filesystem::path& path) {
    // An empty path isn't absolute either, so this must precede the next check.
    if (path.empty()) return "no such file";
    if (!path.is_absolute()) return "not an absolute path";
    std::error_code error;
    // This overload reports errors without throwing, and follows links.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "a folder, not a file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    const std::optional<AssetKind> kind = MediaLibrary::kind(path);
    if (!kind) return MediaReadability::unreadableReason;
    return MediaReadability::whyUnreadable(path, *kind, MediaReadability::Depth::firstPicture);
}

}  // namespace pelmora::MediaFileCheck
