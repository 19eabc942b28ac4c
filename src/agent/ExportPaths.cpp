/*
 * Turns path text from a tool call into a path fit for writing: the tilde is expanded first, then
 * absoluteness is checked, so "~/a" passes. Nothing here creates or opens a file.
 */
#include "agent/ExportPaths.h"

#include <algorithm>
#include <cctype>

#include "model/AIError.h"
#include "platform/core/StandardFolders.h"

namespace pelmora::ExportPaths {

std::filesystem::path expandHome(const std::string& path) {
    if (path != "~" && !path.starts_with("~/")) return path;
    // All leading slashes must go: joining an absolute path would replace the home folder, so
    // "~//a" has to become "a".
    std::string rest = path.substr(1);
    while (rest.starts_with("/")) rest.erase(0, 1);
    return resolveHomeFolder() / rest;
}

std::filesystem::path requireAbsolute(const std::string& path) {
    std::filesystem::path file = expandHome(path);
    if (!file.is_absolute()) throw AIError(std::string(relativePathMessage));
    return file;
}

std::filesystem::path withExtension(std::filesystem::path file, std::string_view extension) {
    if (!file.has_filename()) return file;
    std::string name = file.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the name is lowered, so `extension` must be lowercase. A bare ".mp4" becomes
    // ".mp4.mp4".
    if (name.size() > extension.size() && name.ends_with(extension)) return file;
    file += std::string(extension);
    return file;
}

}  // namespace pelmora::ExportPaths
