#include "state/MemoryWatch.h"

#include <memory>

#include "platform/core/Allocator.h"

namespace pelmora {
namespace {

std::unique_ptr<MemoryPressureSource>& slot() {
    static auto* source = new std::unique_ptr<MemoryPressureSource>;  // lives with the process
    return *source;
}

}  // namespace

void MemoryWatch::start(const std::filesystem::path& procRoot) {
    std::unique_ptr<MemoryPressureSource>& source = slot();
    if (source) return;
    source = std::make_unique<MemoryPressureSource>(&MemoryWatch::handleEvent, procRoot);
    source->setEasedHandler(&MemoryWatch::handleEased);
    source->resume();
}

const MemoryPressureSource* MemoryWatch::source() {
    return slot().get();
}

void MemoryWatch::handleEvent(MemoryPressureLevel level) {
    const bool critical = level == MemoryPressureLevel::critical;
    CachePurges::shared().setLimitShare(critical ? kCriticalLimitShare : kWarningLimitShare);
    purge(critical);
}

void MemoryWatch::handleEased() {
    CachePurges::shared().setLimitShare(1);
}

void MemoryWatch::purge(bool critical) {
    const CachePurges& caches = CachePurges::shared();
    const PurgeLevel level = critical ? PurgeLevel::critical : PurgeLevel::warning;
    // An idle speech or translation model holds hundreds of megabytes and loads again in
    // about a second.
    caches.run(CacheSlot::speechModel, level);
    caches.run(CacheSlot::translationModel, level);
    caches.run(CacheSlot::meshes, level);
    caches.run(CacheSlot::shatterPatterns, level);
    caches.run(CacheSlot::contextCaches, level);
    caches.run(CacheSlot::canvasTextures, level);
    // The filmstrips' decoders hold the most for the least use: a warning closes them, a
    // critical event empties the frames too.
    if (!critical) {
        caches.run(CacheSlot::filmstrips, level);
    } else {
        caches.run(CacheSlot::canvasBitmaps, level);
        caches.run(CacheSlot::layerImages, level);
        caches.run(CacheSlot::assetImages, level);
        caches.run(CacheSlot::filmstrips, level);
        caches.runExtras(level);
    }
    // The allocator keeps what was freed for reuse (Allocator.h): hand it back now.
    releaseFreeMemory();
}

void MemoryWatch::purgeAfterClose() {
    const CachePurges& caches = CachePurges::shared();
    for (const CacheSlot slot :
         {CacheSlot::canvasBitmaps, CacheSlot::canvasTextures, CacheSlot::layerImages,
          CacheSlot::assetImages, CacheSlot::filmstrips, CacheSlot::compositionAssets}) {
        caches.run(slot, PurgeLevel::close);
    }
    releaseFreeMemory();
}

}  // namespace pelmora
