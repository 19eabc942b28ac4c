#pragma once
// The process-wide cache of words transcribed for timeline clips, shared by the transcript and
// cutting tools: the transcript tool stores what it heard, the silence tool reuses it.
//
// Words are timed against the clip's source window, so an entry is reused only while the clip
// still plays the same asset from the same trim point for the same source length, and the
// caller asks in the locale the words were heard in; after a trim, a speed change or a
// different language the words would be timed wrongly, so the entry counts as missing.
// Main thread only.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Clip.h"
#include "model/Uuid.h"
#include "sound/Transcript.h"

namespace pelmora {

class ClipWords {
public:
    // What the words were made for.
    struct Source {
        std::optional<Uuid> assetID;
        double trimIn = 0;
        double sourceLength = 0;
        std::string locale;

        static Source of(const Clip& clip, std::string locale);
        bool operator==(const Source&) const = default;
    };

    // The one cache of the process, made empty on first use.
    static ClipWords& shared();

    // Replaces the clip's entry.
    void store(const Clip& clip, const std::string& locale, std::vector<TranscriptWord> words);
    // The clip's words when they were made for the clip as it is now and in this locale.
    const std::vector<TranscriptWord>* find(const Clip& clip, const std::string& locale) const;
    void clear() { entries_.clear(); }

private:
    struct Entry {
        Source source;
        std::vector<TranscriptWord> words;
    };
    std::unordered_map<Uuid, Entry> entries_;
};

namespace AgentTools {
// The shared word cache.
inline ClipWords& clipWords() {
    return ClipWords::shared();
}
}  // namespace AgentTools

}  // namespace pelmora
