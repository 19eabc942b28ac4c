#pragma once
// A mirror of the media library that any thread may ask which file and which record belong
// to an asset identifier. Rendering, the video compositor and the agent's tools resolve asset
// identifiers through it while they run off the main thread; only MediaLibrary replaces it.

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "model/Asset.h"
#include "model/Uuid.h"

namespace pelmora {

class AssetFiles {
public:
    // The one instance, empty until the library loads; made once, kept for the process.
    static AssetFiles& shared();

    // The asset's file ("Media" under the data folder, then its file name), or none when no
    // library asset has the identifier. One map access under the lock.
    std::optional<std::filesystem::path> lookupURL(const Uuid& id) const;
    // The asset's record, or none.
    std::optional<Asset> lookupAsset(const Uuid& id) const;

    // The asset's file in the media folder, or none when its file name is not a plain name.
    static std::optional<std::filesystem::path> makeAssetURL(const Asset& asset);

    // Rebuilds both maps from `assets`: a reader sees the old pair or the new pair, never a mix.
    // A record whose file name would leave the media folder is left out of both; of two records
    // with one identifier the first is kept.
    void replace(const std::vector<Asset>& assets);
    // The same rules for one change of the list, at the cost of the change: `front` went to
    // the front of the list (or replaced the first record of its identifier), `ids` left it.
    void put(const std::vector<Asset>& front);
    void remove(const std::set<Uuid>& ids);

private:
    mutable std::mutex lock_;
    std::unordered_map<Uuid, std::filesystem::path> urls_;
    std::unordered_map<Uuid, Asset> assets_;
};

}  // namespace pelmora
