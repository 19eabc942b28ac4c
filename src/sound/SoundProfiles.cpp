#include "sound/SoundProfiles.h"

#include <system_error>

#include "platform/core/DataFolder.h"

namespace pelmora {

SoundProfiles& SoundProfiles::shared() {
    static SoundProfiles instance;
    return instance;
}

std::filesystem::path SoundProfiles::cacheFolder() {
    return fixedDataFolder() / "Cache" / "Sound";
}

std::filesystem::path SoundProfiles::profileURL(const Uuid& asset) {
    return cacheFolder() / (asset.toString() + ".json");
}

void SoundProfiles::removeProfile(const Uuid& asset) {
    {
        std::lock_guard guard(lock_);
        known_.erase(asset);
    }
    std::error_code ignored;
    std::filesystem::remove(profileURL(asset), ignored);
}

}  // namespace pelmora
