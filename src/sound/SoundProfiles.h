#pragma once
// The process-wide cache of the sound profiles of library assets, in memory and in
// "Cache/Sound" under the data folder (one "<asset UUID>.json" file each).

#include <filesystem>
#include <map>
#include <memory>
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
    // error. Any thread.
    std::optional<SoundProfile> lookupProfile(const Uuid& asset);
    // Keeps the profile in memory and writes its cache file atomically; a file that cannot be
    // written is ignored, the memory entry stays. Any thread.
    void storeProfile(const SoundProfile& profile, const Uuid& asset);

    // Drops the asset's profile from memory and deletes its cache file; a missing file or a
    // failed delete is ignored. Any thread.
    void removeProfile(const Uuid& asset);

private:
    std::mutex lock_;
    std::map<Uuid, SoundProfile> known_;
};

}  // namespace pelmora
