/*
 * Maps repos, commits and ETags to paths below one root folder, and keeps the refs, links and blob
 * folders found there. The path methods only put names together and touch no file; the others
 * build on them. A ref or link is made under a temporary name and then renamed, so a reader meets
 * the old one or the new one, never half of one. The root is the only state and is fixed at
 * construction.
 */
#include "platform/ml/hub/HubCache.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>


namespace pelmora::ml {

namespace {

// A variable set to an empty string counts as unset. Without a usable HOME the path starts at the
// file system's root: `/.cache/huggingface/hub`.
std::filesystem::path rootFromEnvironment() {
    if (const char* v = std::getenv("HF_HUB_CACHE"); v && *v) return v;
    if (const char* v = std::getenv("HF_HOME"); v && *v) return std::filesystem::path(v) / "hub";
    if (const char* v = std::getenv("XDG_CACHE_HOME"); v && *v)
        return std::filesystem::path(v) / "huggingface" / "hub";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".cache" / "huggingface" / "hub";
}

// A name beside `target` that no other writer picks.
std::filesystem::path siblingTemporary(const std::filesystem::path& target) {
    // One generator per thread, so no lock is needed; the process id in the name keeps processes
    // apart.
    thread_local std::mt19937_64 random{std::random_device{}()};
    // The temporary stays in the target's own folder, because a rename can't cross file systems.
    return target.parent_path() / ("." + target.filename().string() + "." +
                                    std::to_string(::getpid()) + "-" +
                                    std::to_string(random()) + ".tmp");
}

}  // namespace

std::string repoFolderName(const std::string& repo) {
    std::string name = "models--";
    for (char c : repo) {
        if (c == '/') {
            name += "--";
        } else {
            name += c;
        }
    }
    return name;
}

HubCache::HubCache() : root_(rootFromEnvironment()) {}

HubCache::HubCache(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path HubCache::repoFolder(const std::string& repo) const {
    return root_ / repoFolderName(repo);
}

// The ETag is joined as it stands and must be a plain file name, as fetchFileInfo makes sure.
std::filesystem::path HubCache::blobPath(const std::string& repo, const std::string& etag) const {
    return repoFolder(repo) / "blobs" / etag;
}

std::filesystem::path HubCache::partialPath(const std::string& repo,
                                            const std::string& etag) const {
    return repoFolder(repo) / "blobs" / (etag + ".incomplete");
}

std::filesystem::path HubCache::snapshotFolder(const std::string& repo,
                                               const std::string& commit) const {
    return repoFolder(repo) / "snapshots" / commit;
}

std::filesystem::path HubCache::lockPath(const std::string& repo, const std::string& etag) const {
    return root_ / ".locks" / repoFolderName(repo) / (etag + ".lock");
}

std::optional<std::string> HubCache::mainCommit(const std::string& repo) const {
    std::ifstream in(repoFolder(repo) / "refs" / "main");
    std::string commit;
    // Only the first line counts. A missing or empty file gives none, and so does a name with
    // uppercase letters; `3f2a` followed by a carriage return gives `3f2a`.
    if (!in || !std::getline(in, commit)) return std::nullopt;
    while (!commit.empty() && (commit.back() == '\r' || commit.back() == ' ')) commit.pop_back();
    // A commit is hex; anything else is not a folder name to trust.
    if (commit.empty() || commit.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    return commit;
}

void HubCache::setMainCommit(const std::string& repo, const std::string& commit) const {
    const std::filesystem::path ref = repoFolder(repo) / "refs" / "main";
    std::filesystem::create_directories(ref.parent_path());
    const std::filesystem::path temporary = siblingTemporary(ref);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << commit;  // no newline: as the hub's clients write it
        // Closed before the check, since buffered bytes may fail to reach the disk only at this
        // point.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::filesystem::filesystem_error(
                "Couldn't write", ref, std::make_error_code(std::errc::io_error));
        }
    }
    std::filesystem::rename(temporary, ref);
}

void HubCache::linkFile(const std::string& repo, const std::string& commit,
                        const std::string& file, const std::string& etag) const {
    const std::filesystem::path link = snapshotFolder(repo, commit) / file;
    std::filesystem::create_directories(link.parent_path());
    // The number of `..` steps follows the depth of `file`: `config.json` links to
    // `../../blobs/<etag>`, `onnx/model.onnx` to `../../../blobs/<etag>`. Nothing here checks that
    // the blob exists.
    const std::filesystem::path target =
        std::filesystem::relative(blobPath(repo, etag), link.parent_path());
    const std::filesystem::path temporary = siblingTemporary(link);
    std::filesystem::create_symlink(target, temporary);
    std::error_code error;
    // create_symlink fails on a name already taken, while rename replaces an old link in one step.
    std::filesystem::rename(temporary, link, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::filesystem::filesystem_error("Couldn't link", link, error);
    }
}

std::int64_t HubCache::bytesOf(const std::string& repo) const {
    std::error_code error;
    std::int64_t total = 0;
    const std::filesystem::path blobs = repoFolder(repo) / "blobs";
    // A repo without a blobs folder sets `error` at once and gives 0. A file that vanishes during
    // the walk sets only `sizeError` and is skipped.
    for (auto it = std::filesystem::directory_iterator(blobs, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError) total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

void HubCache::remove(const std::string& repo) const {
    std::error_code ignored;
    std::filesystem::remove_all(repoFolder(repo), ignored);
    // The locks lie outside the repo's folder and need their own removal. Errors in either step
    // are dropped.
    std::filesystem::remove_all(root_ / ".locks" / repoFolderName(repo), ignored);
}

}  // namespace pelmora::ml
