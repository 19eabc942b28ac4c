/*
 * Finds each folder by trying sources in order, from the environment down to a default under the
 * home folder. Inside the helpers an empty path means "no answer here", which sends the caller on
 * to its next source. The home lookup underlies the defaults, and the configuration base serves
 * both the application's own folder and the search for the user's videos entry.
 */
#include "platform/core/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pelmora {
namespace {

// Unset and empty variables look the same to callers.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
    path = path.lexically_normal();
    // "/home/ann/" has no file name after its last slash and becomes "/home/ann"; "/" has no
    // relative part and stays whole.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

// XDG base folders count only when absolute; anything else is ignored as the XDG rules say.
std::filesystem::path absoluteXdg(const char* name) {
    std::filesystem::path value = environment(name);
    if (value.empty() || !value.is_absolute()) return {};
    return withoutTrailingSeparator(value);
}

std::filesystem::path configHome() {
    std::filesystem::path folder = absoluteXdg("XDG_CONFIG_HOME");
    return folder.empty() ? resolveHomeFolder() / ".config" : folder;
}

// Reads XDG_VIDEOS_DIR from user-dirs.dirs: a line XDG_VIDEOS_DIR="$HOME/Movies" or an absolute
// path in quotes. A value equal to the home folder itself means the folder is disabled.
std::filesystem::path videosFromUserDirs() {
    // If the file cannot be opened, the first getline fails and the result is empty.
    std::ifstream file(configHome() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_VIDEOS_DIR=";
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.pop_back();
        }
        // The first line with the key decides: a malformed value ends the search instead of moving
        // on to later lines.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        std::filesystem::path path;
        if (value.rfind("$HOME", 0) == 0) {
            const std::string rest = value.substr(5);
            // Only "$HOME" alone or followed by a slash counts, so "$HOMEWORK/a" is refused. With
            // the home folder "/home/ann", "$HOME/Movies" leaves "/Movies" as the rest and gives
            // "/home/ann/Movies".
            if (!rest.empty() && rest.front() != '/') return {};
            path = resolveHomeFolder().string() + rest;
        } else if (!value.empty() && value.front() == '/') {
            path = value;
        } else {
            return {};
        }
        path = withoutTrailingSeparator(path);
        // Both sides are normalized first, so "$HOME/" also equals the home folder and counts as
        // disabled.
        if (path == withoutTrailingSeparator(resolveHomeFolder())) return {};
        return path;
    }
    return {};
}

}  // namespace

std::filesystem::path resolveHomeFolder() {
    std::filesystem::path home = environment("HOME");
    if (!home.empty() && home.is_absolute()) return withoutTrailingSeparator(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, hence the fallback.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // The call also returns 0 when the user has no entry, so found must be checked too. Its
    // strings lie in the buffer and are copied into the returned path before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return withoutTrailingSeparator(found->pw_dir);
    }
    return "/";
}

std::filesystem::path resolveDataFolder() {
    const std::string home = environment("PELMORA_HOME");
    if (!home.empty()) {
        std::error_code error;
        // Only a relative value uses the current directory: "data" called from "/srv" gives
        // "/srv/data".
        std::filesystem::path absolute = std::filesystem::absolute(home, error);
        return withoutTrailingSeparator(error ? std::filesystem::path(home) : absolute);
    }
    std::filesystem::path dataHome = absoluteXdg("XDG_DATA_HOME");
    if (dataHome.empty()) dataHome = resolveHomeFolder() / ".local" / "share";
    return dataHome / "Pelmora";
}

std::filesystem::path resolveMoviesFolder() {
    // A variable set in the environment wins over the entry in the file.
    std::filesystem::path videos = absoluteXdg("XDG_VIDEOS_DIR");
    if (videos.empty()) videos = videosFromUserDirs();
    if (videos.empty()) videos = resolveHomeFolder() / "Videos";
    return videos;
}

std::filesystem::path resolveConfigFolder() {
    return configHome() / "pelmora";
}

}  // namespace pelmora
