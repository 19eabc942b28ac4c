#pragma once
// Timed text made into caption clips: the records and word groups that become clips, the
// fresh template a caption is copied from, and words spread over a caption's time when the
// text came untimed. Pure functions, any thread.

#include <string>
#include <string_view>
#include <vector>

#include "model/Clip.h"
#include "model/LayerContent.h"
#include "sound/CaptionGrouping.h"

namespace pelmora {

// One caption to place: timeline seconds, its text, and its words timed from `start` (empty
// when the text is not timed).
struct CaptionRecord {
    double start = 0;
    double end = 0;
    std::string text;
    std::vector<CaptionWord> words;
    bool operator==(const CaptionRecord&) const = default;
};

// The shortest a placed record lasts, and how long a grouped caption stays after its last word.
inline constexpr double minCaptionRecordSeconds = 0.2;
inline constexpr double captionTailSeconds = 0.3;

// The text's pieces between spaces, tabs and line breaks, empty pieces dropped.
std::vector<std::string> splitWords(std::string_view text);
// The text's words spread over `duration` seconds from 0, each taking a share of the time
// proportional to its length in characters plus one; empty when there are no words or no time.
std::vector<CaptionWord> spreadWords(std::string_view text, double duration);

// A caption's words rewritten to `text`: as many words as before keep the old times and keys;
// any other number is spread over the old words' span (from 0 to `fallbackEnd` when there were
// none; at least 0.2 s) by length plus one, keys unset. Empty for a text without words.
std::vector<CaptionWord> retimeWords(const std::vector<CaptionWord>& old, std::string_view text,
                                     double fallbackEnd);

// A caption clip of the look and style on a W x H canvas with no words yet: the look's
// spoken-word colour, one word a line for slam and 5 for the others, framed where the
// look puts captions; the layer is named `layerName`; every other clip and layer setting is
// the model's default.
Clip makeCaptionTemplate(CaptionPreset look, TextStyle style, double W, double H,
                         std::int64_t wordsPerLine, std::string layerName);

// One clip per record that has words, records sorted by start, copied from the template under
// new ids: it lasts until the record's end, or the next record's start when that is sooner,
// but at least 0.2 s; the record's timed words are clamped into that time with their keys
// unset, and an untimed text is spread over it.
std::vector<Clip> makeRecordClips(const std::vector<CaptionRecord>& records,
                                  const Clip& templateClip);

// One clip per non-empty group, copied from the template under new ids: it starts at its first
// word and lasts until 0.3 s after its last word (at least 0.3 s), cut short where the next
// group starts sooner; its words are timed from its start, keys kept; no keyframes. None when
// the template shows no caption.
std::vector<Clip> makeCaptionClips(const std::vector<CaptionGroup>& groups,
                                   const Clip& templateClip);

}  // namespace pelmora
