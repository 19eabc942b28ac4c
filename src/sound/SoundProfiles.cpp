/*
 * Keeps profiles in a map backed by JSON files, and a second map of futures for analyses in
 * progress. A load tries memory, then the cache file, then joins or starts an analysis and blocks
 * on its future. The analysis thread stores a result before it removes its running entry and
 * fulfils the promise last, so a caller that finds no running entry after a success finds the
 * profile in memory. One mutex guards both maps and the counter; it isn't recursive, so the
 * methods that lock it must be called without it held.
 */
#include "sound/SoundProfiles.h"

#include <system_error>
#include <thread>

#include "model/Json.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"

namespace pelmora {

SoundProfiles& SoundProfiles::shared() {
    // Held by pointer so that no destructor runs at exit: detached analysis threads may still be
    // using the maps and the mutex.
    static SoundProfiles* const instance = new SoundProfiles;
    return *instance;
}

std::filesystem::path SoundProfiles::cacheFolder() {
    return fixedDataFolder() / "Cache" / "Sound";
}

std::filesystem::path SoundProfiles::profileURL(const Uuid& asset) {
    return cacheFolder() / (asset.toString() + ".json");
}

std::optional<SoundProfile> SoundProfiles::lookupProfile(const Uuid& asset) {
    {
        std::lock_guard guard(lock_);
        if (const auto found = known_.find(asset); found != known_.end()) return found->second;
    }
    // The file is read outside the lock; a profile that arrived meanwhile is replaced by the
    // same asset's stored one.
    const std::optional<std::string> text = readWholeFile(profileURL(asset));
    if (!text) return std::nullopt;
    SoundProfile profile;
    try {
        profile = json::decode<SoundProfile>(json::parse(*text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A stale version counts as no profile, just like unreadable JSON, so loadProfile analyses the
    // asset again and storing the result replaces the old file.
    if (profile.version != SoundProfile::currentVersion) return std::nullopt;
    std::lock_guard guard(lock_);
    known_.insert_or_assign(asset, profile);
    return profile;
}

std::optional<SoundProfile> SoundProfiles::loadProfile(const Uuid& asset) {
    if (std::optional<SoundProfile> known = lookupProfile(asset)) return known;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset);
    if (!file) return std::nullopt;
    return runningAnalysis(asset, *file).get();
}

std::shared_future<std::optional<SoundProfile>> SoundProfiles::runningAnalysis(
    const Uuid& asset, const std::filesystem::path& file) {
    std::lock_guard guard(lock_);
    if (const auto found = running_.find(asset); found != running_.end()) return found->second;
    // An analysis that finished since the caller looked has stored its profile: no second run.
    if (const auto known = known_.find(asset); known != known_.end()) {
        // A promise that is already fulfilled gives this caller the same kind of future as the
        // others, with a get() that returns at once. It isn't counted as a started analysis.
        std::promise<std::optional<SoundProfile>> ready;
        ready.set_value(known->second);
        return ready.get_future().share();
    }
    std::promise<std::optional<SoundProfile>> promise;
    std::shared_future<std::optional<SoundProfile>> result = promise.get_future().share();
    // The entry goes in before the thread exists and while the lock is held. Even an analysis that
    // ends at once has to wait for the lock in finishRunning, so its erase can't come before this
    // insertion.
    running_.emplace(asset, result);
    try {
        // The thread may outlive the caller's references, so asset and file are captured by value.
        // The lambda is mutable because setting the promise changes it.
        std::thread([this, asset, file, promise = std::move(promise)]() mutable {
            std::optional<SoundProfile> profile;
            try {
                profile = SoundProfile::analyze(file);
            } catch (...) {
                // Not reported and not stored: a later load tries again.
            }
            if (profile) storeProfile(*profile, asset);
            // The entry leaves before the waiters wake; a caller arriving after finds the
            // profile in memory.
            finishRunning(asset);
            promise.set_value(std::move(profile));
        }).detach();
    } catch (...) {
        // Without this erase, later callers would join a future whose promise is gone. The lock is
        // already held here, so calling finishRunning would lock it twice.
        running_.erase(asset);
        throw;
    }
    ++started_;
    return result;
}

void SoundProfiles::finishRunning(const Uuid& asset) {
    std::lock_guard guard(lock_);
    running_.erase(asset);
}

std::size_t SoundProfiles::startedAnalyses() const {
    std::lock_guard guard(lock_);
    return started_;
}

std::size_t SoundProfiles::runningAnalyses() const {
    std::lock_guard guard(lock_);
    return running_.size();
}

void SoundProfiles::storeProfile(const SoundProfile& profile, const Uuid& asset) {
    {
        std::lock_guard guard(lock_);
        known_.insert_or_assign(asset, profile);
    }
    std::error_code ignored;
    std::filesystem::create_directories(cacheFolder(), ignored);
    std::string text;
    try {
        text = json::dump(json::encode(profile));
    } catch (const std::exception&) {
        return;  // a number JSON cannot hold: memory only
    }
    writeFileAtomically(profileURL(asset), text);
}

void SoundProfiles::forgetProfile(const Uuid& asset) {
    {
        std::lock_guard guard(lock_);
        known_.erase(asset);
    }
    const std::filesystem::path file = profileURL(asset);
    std::error_code error;
    // remove() returns false without an error when there was no file; that case is turned into an
    // error so that it throws too.
    if (!std::filesystem::remove(file, error) && !error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (error)
        throw std::filesystem::filesystem_error("Couldn't delete the sound profile", file, error);
}

}  // namespace pelmora
