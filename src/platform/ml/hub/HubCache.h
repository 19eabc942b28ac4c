#pragma once
// The hub's standard cache, laid out as its own clients lay it out, so that either side's
// downloads serve the other:
//   <root>/models--<owner>--<name>/blobs/<etag>            a file's bytes, named by its ETag
//   <root>/models--<owner>--<name>/blobs/<etag>.incomplete  a download under way (resumable)
//   <root>/models--<owner>--<name>/snapshots/<commit>/<file> relative links to the blobs
//   <root>/models--<owner>--<name>/refs/main                the commit of the main branch
//   <root>/.locks/models--<owner>--<name>/<etag>.lock       held while a blob is fetched
// The root is $HF_HUB_CACHE, else $HF_HOME/hub, else $XDG_CACHE_HOME/huggingface/hub, else
// ~/.cache/huggingface/hub.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmora::ml {

class HubCache {
public:
    // The cache the environment names.
    HubCache();
    explicit HubCache(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    std::filesystem::path repoFolder(const std::string& repo) const;
    std::filesystem::path blobPath(const std::string& repo, const std::string& etag) const;
    std::filesystem::path partialPath(const std::string& repo, const std::string& etag) const;
    std::filesystem::path snapshotFolder(const std::string& repo, const std::string& commit) const;
    std::filesystem::path lockPath(const std::string& repo, const std::string& etag) const;

    // The commit refs/main names, or none.
    std::optional<std::string> mainCommit(const std::string& repo) const;
    // Points refs/main at `commit` (written whole, then renamed).
    void setMainCommit(const std::string& repo, const std::string& commit) const;

    // Links snapshots/<commit>/<file> to the blob by a relative path (replacing any link).
    void linkFile(const std::string& repo, const std::string& commit, const std::string& file,
                  const std::string& etag) const;

    // The bytes of the repo's blobs, downloads under way included.
    std::int64_t bytesOf(const std::string& repo) const;
    // Deletes the repo's folder and its locks.
    void remove(const std::string& repo) const;

private:
    std::filesystem::path root_;
};

// "openai/whisper-base" → "models--openai--whisper-base".
std::string repoFolderName(const std::string& repo);

}  // namespace pelmora::ml
