#pragma once
// On-device models fetched from the model hub (https://huggingface.co, or HF_ENDPOINT) into
// the hub's standard cache ($HF_HUB_CACHE, else $HF_HOME/hub, else ~/.cache/huggingface/hub),
// in the same layout as the hub's own clients, so a model either side fetched serves both.
// A folder the user chose holding a model's files is used before the cache.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmora::ml {

// A model that can't be had: no network, cancelled, disk full, a file of the wrong size or
// hash, a model the hub doesn't serve. The message names the model and says what to do.
class ModelHubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelFetchProgress {
    std::int64_t doneBytes = 0;
    std::int64_t totalBytes = 0;
};

using ModelFetchProgressFn = std::function<void(const ModelFetchProgress&)>;

// The folder holding `files` of `repo`'s main branch ("openai/whisper-base"): the user's model
// folder when it holds them all, else the cache's snapshot, fetching whatever is missing.
// Throws ModelHubError; a failed or cancelled fetch leaves nothing half-written in the cache
// (a partial download stays only as the hub's resumable ".incomplete" file).
std::filesystem::path ensureModelFiles(const std::string& repo,
                                       const std::vector<std::string>& files,
                                       const ModelFetchProgressFn& progress = {},
                                       const std::atomic<bool>* cancel = nullptr);

// Cancels the fetches under way that have no cancel flag of their own (those in the background)
// and refuses new ones, waiting up to `limit` for them to end: the process ends next, and a
// download must not outlive what it runs on. True when none is left.
bool endModelFetches(std::chrono::milliseconds limit);

// The folder holding `files` of `repo` already on this computer, without the network.
std::optional<std::filesystem::path> localModelFiles(const std::string& repo,
                                                     const std::vector<std::string>& files);

// Bytes the cache holds for `repo` (0 when none).
std::int64_t installedModelBytes(const std::string& repo);

// Deletes `repo` from the cache (the user's own folder is never touched).
void removeModel(const std::string& repo);

// The folder of the user's own models, searched before the cache: either the model's files
// directly in it, or in a subfolder named after the repo ("openai/whisper-base" or
// "whisper-base"). Empty for none.
void setUserModelFolder(std::filesystem::path folder);

}  // namespace pelmora::ml
