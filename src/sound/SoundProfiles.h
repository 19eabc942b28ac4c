#pragma once
// The process-wide cache of the sound profiles of library assets, in memory and in
// "Cache/Sound" under the data folder (one "<asset UUID>.json" file each), so that an asset is
// analysed at most once at a time: callers that ask while its analysis runs wait for that same
// analysis.
//
// Every operation may be called from any thread. `loadProfile` blocks until the analysis ends:
// call it off the main thread. Analyses run on threads of their own; the lock is held only for
// map reads and writes and the check-and-start of an analysis.

#include <cstddef>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "model/Uuid.h"
#include "sound/SoundProfile.h"

namespace pelmora {

class SoundProfiles {
public:
    // The one instance, made on first use and never released.
    static SoundProfiles& shared();

    // "Cache/Sound" under the data folder.
    static std::filesystem::path cacheFolder();
    // The asset's cache file: its UUID, upper case with hyphens, then ".json".
    static std::filesystem::path profileURL(const Uuid& asset);

    // The asset's profile from memory, else from its cache file (kept in memory from then on)
    // when that file holds a profile of the current version. Never analyses; none on any
    // error.
    std::optional<SoundProfile> lookupProfile(const Uuid& asset);
    // The asset's profile, known or made now by analysing its library file (one analysis per
    // asset at a time, shared by every caller meanwhile). None when the library has no file
    // for the asset or the analysis fails; a failure stores nothing, so the next call tries
    // again.
    std::optional<SoundProfile> loadProfile(const Uuid& asset);
    // Drops the asset's profile from memory and deletes its cache file. Throws
    // std::filesystem::filesystem_error when the file can't be deleted (there is none, say);
    // the memory entry is gone either way.
    void forgetProfile(const Uuid& asset);

    // Keeps the profile in memory and writes its cache file atomically and compactly; a file
    // that cannot be written is ignored, the memory entry stays.
    void storeProfile(const SoundProfile& profile, const Uuid& asset);
    // The asset's running analysis, started now on `file` unless one runs already.
    std::shared_future<std::optional<SoundProfile>> runningAnalysis(
        const Uuid& asset, const std::filesystem::path& file);
    // Ends the asset's entry among the running analyses.
    void finishRunning(const Uuid& asset);

    // How many analyses this cache has started, and how many run now.
    std::size_t startedAnalyses() const;
    std::size_t runningAnalyses() const;

private:
    mutable std::mutex lock_;
    std::map<Uuid, SoundProfile> known_;
    std::map<Uuid, std::shared_future<std::optional<SoundProfile>>> running_;
    std::size_t started_ = 0;
};

}  // namespace pelmora
