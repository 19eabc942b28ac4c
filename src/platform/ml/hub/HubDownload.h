#pragma once
// One file of a repo's main branch from the hub: its metadata (a HEAD request, read as the
// hub's own clients read it) and its bytes, fetched into the cache's blob (resumed from a
// download left under way, written to "<etag>.incomplete" and renamed once its size and hash
// are right). Throws HubFailure.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ml/hub/HubCache.h"
#include "platform/ml/hub/HubSettings.h"

namespace pelmora::ml {

struct HubFileInfo {
    std::string commit;     // X-Repo-Commit
    std::string etag;       // X-Linked-Etag, else ETag, unquoted
    std::int64_t size = 0;  // X-Linked-Size, else Content-Length
    std::string location;   // where the bytes are fetched (the download host's address)
};

HubFileInfo fetchFileInfo(const HubSettings& settings, const std::string& repo,
                          const std::string& file, const std::atomic<bool>* cancel);

// Bytes of the file already held (a download under way), for progress.
std::int64_t bytesAlreadyHeld(const HubCache& cache, const std::string& repo,
                              const HubFileInfo& info);

// Makes the blob of `info` whole in the cache. `progress` gets the bytes of the file held so
// far. Waits while another process (ours or the hub's client) fetches the same blob.
void fetchBlob(const HubSettings& settings, const HubCache& cache, const std::string& repo,
               const std::string& file, const HubFileInfo& info,
               const std::function<void(std::int64_t)>& progress,
               const std::atomic<bool>* cancel);

// Whether a file's bytes are the ones an ETag names: a 64-digit ETag is the file's SHA-256
// (files kept in LFS), a 40-digit one its git blob SHA-1; other ETags aren't hashes.
bool matchesEtag(const std::filesystem::path& file, const std::string& etag);

}  // namespace pelmora::ml
