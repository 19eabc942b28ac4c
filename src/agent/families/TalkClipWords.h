#pragma once
// The words of the timeline clips the talk tools have heard, so that analysing and then
// editing a clip transcribes it once. An entry holds the words of one source window of the
// clip (its asset, trim point and source length): after a trim, a speed change or an undo that
// moves the window, the words would sit at wrong times, so the entry no longer counts. The
// language is not part of the key. Main thread only.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "autoedit/TalkDesign.h"
#include "model/Clip.h"
#include "model/Json.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "sound/Transcript.h"

namespace pelmora::TalkTools {

class ClipWordCache {
public:
    struct Window {
        std::optional<Uuid> assetID;
        double trimIn = 0;
        double sourceLength = 0;

        static Window of(const Clip& clip);
        bool operator==(const Window&) const = default;
    };

    // Replaces the clip's entry with the words heard in that window.
    void store(const Uuid& clipID, const Window& window, std::vector<TranscriptWord> words);
    // The clip's words when they hold at least one word and were heard in this window.
    const std::vector<TranscriptWord>* find(const Uuid& clipID, const Window& window) const;
    // The clip's words whatever their window, when they hold at least one word.
    const std::vector<TranscriptWord>* findAny(const Uuid& clipID) const;
    void remove(const Uuid& clipID) { entries_.erase(clipID); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        Window window;
        std::vector<TranscriptWord> words;
    };
    std::unordered_map<Uuid, Entry> entries_;
};

// The one cache of the process.
ClipWordCache& clipWordCache();

// The clip's words, timed from its trimIn, heard in `language` (the settings' transcription
// language when none; an empty one is passed on as it is). From the cache when it holds the
// clip's current window, or, with no project open or the clip gone, any words held for the
// clip; else transcribed through the transcript store. Fails with "No project is open. …",
// "unknown clip_id" (no such clip, no media asset, no file) or the transcription's message.
Task<std::vector<TranscriptWord>> loadClipWords(Uuid clipID, std::optional<std::string> language);

// The sentences the talk tools read words in: grouped at pauses longer than 0.7 s.
std::vector<Sentence> groupTalkSentences(const std::vector<TranscriptWord>& words);
// Seconds of speech in the sentences, every one kept whole.
double measureWholeSpeech(const Uuid& clipID, const std::vector<Sentence>& sentences);

// talk_edit's options from its arguments, for a clip with `speech` seconds of speech: the
// target from target_seconds, else target_fraction of the speech (at least 0.05 of it, the
// whole from 1 on); the pace (natural when unknown); the four flags (on unless false); the
// screenshots (ids that are not UUIDs skipped, none at all when an element is not a string);
// keep_ids (ignored whole unless every element is an integer).
TalkOptions readTalkOptions(const Json& arguments, double speech);

}  // namespace pelmora::TalkTools
