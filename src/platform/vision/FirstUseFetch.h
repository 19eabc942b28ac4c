#pragma once
// A model fetched in the background at its first question, once per process: the classical
// path answers until it is there. Kept as a static, so ending the process cancels a fetch under
// way (a download must not outlive what it runs on).

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ml/ModelError.h"
#include "platform/ml/hub/ModelHub.h"

namespace pelmora {

class FirstUseFetch {
public:
    ~FirstUseFetch();
    // Runs `install` on a thread of its own the first time; later calls do nothing. A failure
    // (no network, no room) is the caller's install's to swallow: the fallback keeps answering.
    void start(std::function<void()> install);

    // Off while a fetch that shows its progress runs, and after the person cancelled one: one
    // download at a time, and a Cancel holds for the rest of the process. A start while held
    // does nothing and leaves the first time for later.
    static void setHeld(bool held);
    static bool held();

private:
    std::once_flag started_;
    std::thread worker_;
};

// Fetches a hub model's files, telling the share fetched (0…1). Hub failures come as
// std::runtime_error with their text.
void fetchModelFiles(const std::string& repo, const std::vector<std::string>& files,
                     const std::function<void(double fraction)>& progress,
                     const std::atomic<bool>* cancel);

// The network of a hub model, loaded once per process the first time its files are there; a
// damaged file is not retried. None while the files are missing.
template <class Network>
std::shared_ptr<const Network> loadedOnce(
    const std::string& repo, const std::vector<std::string>& files,
    const std::function<std::shared_ptr<const Network>(const std::filesystem::path&)>& load) {
    static std::mutex guard;
    static std::shared_ptr<const Network> loaded;
    static bool damaged = false;
    const std::lock_guard<std::mutex> lock(guard);
    if (loaded || damaged) return loaded;
    const std::optional<std::filesystem::path> folder = ml::localModelFiles(repo, files);
    if (!folder) return nullptr;
    try {
        loaded = load(*folder);
    } catch (const ml::ModelError&) {
        damaged = true;
    }
    return loaded;
}

}  // namespace pelmora
