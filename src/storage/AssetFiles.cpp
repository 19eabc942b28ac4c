/*
 * Answers lookups by asset identifier from two maps, one of paths and one of records, guarded by a
 * single mutex. Each change updates both maps under one lock, so they hold the same identifiers.
 */
#include "storage/AssetFiles.h"

#include "platform/core/DataFolder.h"
#include "platform/core/FileNames.h"

namespace pelmora {

AssetFiles& AssetFiles::shared() {
    static AssetFiles instance;
    return instance;
}

std::optional<std::filesystem::path> AssetFiles::lookupURL(const Uuid& id) const {
    std::lock_guard guard(lock_);
    const auto found = urls_.find(id);
    if (found == urls_.end()) return std::nullopt;
    // Returns a copy made under the lock, so the caller's value survives a later replacement.
    return found->second;
}

std::optional<Asset> AssetFiles::lookupAsset(const Uuid& id) const {
    std::lock_guard guard(lock_);
    const auto found = assets_.find(id);
    if (found == assets_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::filesystem::path> AssetFiles::makeAssetURL(const Asset& asset) {
    return joinPlainFileName(fixedDataFolder() / "Media", asset.fileName);
}

void AssetFiles::replace(const std::vector<Asset>& assets) {
    // Built aside so the lock is held only for the swap.
    std::unordered_map<Uuid, std::filesystem::path> urls;
    std::unordered_map<Uuid, Asset> records;
    for (const Asset& asset : assets) {
        std::optional<std::filesystem::path> url = makeAssetURL(asset);
        // Skips a repeated identifier before either map is touched, keeping path and record from
        // the same entry.
        if (!url || urls.contains(asset.id)) continue;
        urls.emplace(asset.id, std::move(*url));
        records.emplace(asset.id, asset);
    }
    std::lock_guard guard(lock_);
    // The guard is declared after the local maps and so is released first; the old contents are
    // freed outside the lock.
    urls_.swap(urls);
    assets_.swap(records);
}

void AssetFiles::put(const std::vector<Asset>& front) {
    std::lock_guard guard(lock_);
    // From the back, so that of two records with one identifier the first stays.
    for (auto asset = front.rbegin(); asset != front.rend(); ++asset) {
        std::optional<std::filesystem::path> url = makeAssetURL(*asset);
        if (!url) continue;
        urls_.insert_or_assign(asset->id, std::move(*url));
        assets_.insert_or_assign(asset->id, *asset);
    }
}

void AssetFiles::remove(const std::set<Uuid>& ids) {
    std::lock_guard guard(lock_);
    for (const Uuid& id : ids) {
        // Erasing an unknown identifier does nothing.
        urls_.erase(id);
        assets_.erase(id);
    }
}

}  // namespace pelmora
