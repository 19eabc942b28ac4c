#pragma once
// The named caches that are emptied under memory pressure and after a project is closed.
// Each cache fills its own slot when it is first made; the memory watch and the close purge
// run the slots in their fixed orders, so the order lives in one place whatever exists yet.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pelmora {

enum class CacheSlot : std::uint8_t {
    meshes,             // the 3D renderer's meshes
    shatterPatterns,    // the shatter effect's precomputed patterns
    contextCaches,      // the render context's working buffers
    canvasTextures,     // the page canvas's textures
    canvasBitmaps,      // the page canvas's layer bitmaps
    layerImages,        // the layer rasterizer's rendered layers
    assetImages,        // decoded asset pictures
    filmstrips,         // the timeline's filmstrip frames
    compositionAssets,  // the composition's opened media
    speechModel,        // the speech recogniser's loaded model (reloaded on its next use)
    translationModel,   // the neural translator's loaded model (reloaded on its next use)
};
inline constexpr std::size_t kCacheSlotCount = 11;

// What a purge asks of a cache: a warning trims (meshes keep the 6 most recently used,
// textures keep those of the latest frame), critical pressure and a close empty everything.
enum class PurgeLevel : std::uint8_t { warning, critical, close };

class CachePurges {
public:
    using Purge = std::function<void(PurgeLevel)>;

    // The process's registry; made on first use and never released.
    static CachePurges& shared();

    // Sets (or, with an empty function, clears) the purge of a slot.
    void fill(CacheSlot slot, Purge purge);
    // Runs the slot's purge, if any. Safe from any thread; purges run outside the lock.
    void run(CacheSlot slot, PurgeLevel level) const;
    // Caches outside the fixed order (built block scenes): emptied after the ordered slots
    // under critical pressure. Added once, kept until the process ends.
    void addExtra(Purge purge);
    void runExtras(PurgeLevel level) const;

    // The bounded caches' limits: each cache adds a setter once (called at once with the share
    // in force); the memory watch lowers the share under pressure and gives it back after.
    using LimitShare = std::function<void(double)>;
    void addLimit(LimitShare setShare);
    void setLimitShare(double share);
    double limitShare() const;

private:
    mutable std::mutex mutex_;
    std::array<Purge, kCacheSlotCount> slots_;
    std::vector<Purge> extras_;
    std::vector<LimitShare> limits_;
    double share_ = 1;
};

// A bounded cache that follows the memory watch's limit share, made once for the process.
template <class Cache>
void followLimitShare(Cache& cache) {
    CachePurges::shared().addLimit([&cache](double share) { cache.setLimitShare(share); });
}

}  // namespace pelmora
