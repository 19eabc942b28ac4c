/*
 * Probes media files on first request and keeps each result by path, so later builds share one
 * unchanging record. A miss runs the probe under the cache's lock; a failed probe throws and
 * stores nothing, so the next request tries again.
 */
#include "platform/core/CachePurges.h"
#include "platform/media/MediaProbe.h"
#include "video/CompositionBuilder.h"

namespace pelmora::CompositionBuilder {

AssetCache& AssetCache::shared() {
    // Never deleted, so the raw pointer held by the purge callback stays valid until the process
    // ends.
    static AssetCache* cache = [] {
        auto* made = new AssetCache;
        CachePurges::shared().fill(CacheSlot::compositionAssets,
                                   [made](PurgeLevel) { made->removeAll(); });
        return made;
    }();
    return *cache;
}

std::shared_ptr<const MediaAsset> AssetCache::asset(const std::filesystem::path& file,
                                                    const std::string& shownName) {
    // Held across the probe, so two builds asking for one new file share one probe.
    std::lock_guard guard(lock_);
    if (auto found = assets_.find(file); found != assets_.end()) return found->second;
    const std::optional<MediaProbe> probe = probeMediaFile(file);
    if (!probe) {
        throw CompositionBuildError("The media file \"" +
                                    (shownName.empty() ? file.filename().string() : shownName) +
                                    "\" could not be read.");
    }
    auto made = std::make_shared<MediaAsset>();
    made->file = file;
    made->duration = probe->duration.value_or(0);
    made->hasVideo = probe->video.has_value();
    if (probe->video) {
        const auto& m = probe->video->displayMatrix;
        made->preferredTransform = {m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    made->hasAudio = probe->hasAudio;
    assets_.emplace(file, made);
    return made;
}

void AssetCache::removeAll() {
    // Declared outside the inner block, so the old records are destroyed after the lock is
    // released. Those a build still holds live on through their shared pointers.
    std::map<std::filesystem::path, std::shared_ptr<const MediaAsset>> released;
    {
        std::lock_guard guard(lock_);
        released.swap(assets_);
    }
}

std::size_t AssetCache::count() const {
    std::lock_guard guard(lock_);
    return assets_.size();
}

}  // namespace pelmora::CompositionBuilder
