/*
 * Keeps one set of transcribed words per clip id, stamped with the Source it was made for. A
 * lookup computes the clip's present Source and compares it with the stamp, so edits need no
 * notice to the cache.
 */
#include "agent/ClipWords.h"

namespace pelmora {

ClipWords::Source ClipWords::Source::of(const Clip& clip, std::string locale) {
    return {clip.layer.content.getAssetID(), clip.trimIn, clip.computeSourceDuration(),
            std::move(locale)};
}

ClipWords& ClipWords::shared() {
    static ClipWords* const cache = new ClipWords;  // lives as long as the process
    return *cache;
}

void ClipWords::store(const Clip& clip, const std::string& locale,
                      std::vector<TranscriptWord> words) {
    entries_.insert_or_assign(clip.id, Entry{Source::of(clip, locale), std::move(words)});
}

// The pointer leads into the cache: storing words for the same clip or clearing ends its use. An
// outdated entry stays until replaced or cleared.
const std::vector<TranscriptWord>* ClipWords::find(const Clip& clip,
                                                   const std::string& locale) const {
    auto it = entries_.find(clip.id);
    if (it == entries_.end() || it->second.source != Source::of(clip, locale)) return nullptr;
    return &it->second.words;
}

}  // namespace pelmora
