#pragma once
// The process-wide cache of the sound profiles of library assets, in memory and in
// "Cache/Sound" under the data folder (one "<asset UUID>.json" file each).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "model/Uuid.h"

namespace pelmora {

struct SoundProfile;

class SoundProfiles {
public:
    // The one instance, made on first use and never released.
    static SoundProfiles& shared();

    // "Cache/Sound" under the data folder.
    static std::filesystem::path cacheFolder();
    // The asset's cache file: its UUID, upper case with hyphens, then ".json".
    static std::filesystem::path profileURL(const Uuid& asset);

    // Drops the asset's profile from memory and deletes its cache file; a missing file or a
    // failed delete is ignored. Any thread.
    void removeProfile(const Uuid& asset);

private:
    std::mutex lock_;
    std::map<Uuid, std::shared_ptr<const SoundProfile>> known_;
};

}  // namespace pelmora
