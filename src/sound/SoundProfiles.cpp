#include "sound/SoundProfiles.h"

#include <system_error>

#include "platform/core/AtomicFile.h"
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
    if (profile.version != SoundProfile::currentVersion) return std::nullopt;
    std::lock_guard guard(lock_);
    known_.insert_or_assign(asset, profile);
    return profile;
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

void SoundProfiles::removeProfile(const Uuid& asset) {
    {
        std::lock_guard guard(lock_);
        known_.erase(asset);
    }
    std::error_code ignored;
    std::filesystem::remove(profileURL(asset), ignored);
}

}  // namespace pelmora
