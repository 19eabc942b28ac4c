#include "sound/TranscriptStore.h"

#include <system_error>

#include "platform/core/DataFolder.h"

namespace pelmora {

TranscriptStore& TranscriptStore::shared() {
    static TranscriptStore instance;
    return instance;
}

std::filesystem::path TranscriptStore::cacheFolder() {
    return fixedDataFolder() / "Cache" / "Transcripts";
}

std::string TranscriptStore::makeKey(const Uuid& asset, const std::string& locale) {
    return asset.toString() + "." + locale;
}

void TranscriptStore::removeTranscripts(const Uuid& asset) {
    const std::string prefix = asset.toString() + ".";
    std::lock_guard guard(lock_);
    std::erase_if(memory_, [&](const auto& entry) { return entry.first.starts_with(prefix); });

    std::error_code error;
    std::filesystem::directory_iterator entries(cacheFolder(), error);
    if (error) return;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!entries->path().filename().string().starts_with(prefix)) continue;
        std::error_code ignored;
        std::filesystem::remove(entries->path(), ignored);
    }
}

}  // namespace pelmora
