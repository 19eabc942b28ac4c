#include "platform/ml/hub/ModelHub.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

namespace pelmora::ml {



namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::filesystem::path& userFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path hubCacheRoot() {
    if (const char* v = std::getenv("HF_HUB_CACHE"); v && *v) return v;
    if (const char* v = std::getenv("HF_HOME"); v && *v) return std::filesystem::path(v) / "hub";
    if (const char* v = std::getenv("XDG_CACHE_HOME"); v && *v)
        return std::filesystem::path(v) / "huggingface" / "hub";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".cache" / "huggingface" / "hub";
}

std::filesystem::path repoFolder(const std::string& repo) {
    std::string name = "models--";
    for (char c : repo) name += c == '/' ? std::string("--") : std::string(1, c);
    return hubCacheRoot() / name;
}

bool holdsAll(const std::filesystem::path& folder, const std::vector<std::string>& files) {
    std::error_code ec;
    for (const auto& f : files)
        if (!std::filesystem::is_regular_file(folder / f, ec)) return false;
    return true;
}

}  // namespace

std::optional<std::filesystem::path> localModelFiles(const std::string& repo,
                                        const std::vector<std::string>& files) {
    std::filesystem::path user;
    {
        std::lock_guard lock(folderMutex());
        user = userFolder();
    }
    if (!user.empty()) {
        const auto slash = repo.find('/');
        for (const std::filesystem::path& candidate :
             {user / repo, user / repo.substr(slash == std::string::npos ? 0 : slash + 1), user})
            if (holdsAll(candidate, files)) return candidate;
    }
    const std::filesystem::path folder = repoFolder(repo);
    std::ifstream ref(folder / "refs" / "main");
    std::string commit;
    if (ref && std::getline(ref, commit) && !commit.empty()) {
        const std::filesystem::path snapshot = folder / "snapshots" / commit;
        if (holdsAll(snapshot, files)) return snapshot;
    }
    return std::nullopt;
}

std::filesystem::path ensureModelFiles(const std::string& repo, const std::vector<std::string>& files,
                          const ModelFetchProgressFn&, const std::atomic<bool>*) {
    if (auto found = localModelFiles(repo, files)) return *found;
    throw ModelHubError("The model “" + repo + "” is not on this computer.");
}

std::int64_t installedModelBytes(const std::string& repo) {
    std::error_code ec;
    std::int64_t total = 0;
    const std::filesystem::path blobs = repoFolder(repo) / "blobs";
    for (auto it = std::filesystem::directory_iterator(blobs, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) total += static_cast<std::int64_t>(it->file_size(ec));
    return total;
}

void removeModel(const std::string& repo) {
    std::error_code ec;
    std::filesystem::remove_all(repoFolder(repo), ec);
}

void setUserModelFolder(std::filesystem::path folder) {
    std::lock_guard lock(folderMutex());
    userFolder() = std::move(folder);
}

}  // namespace pelmora::ml
