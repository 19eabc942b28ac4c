#pragma once
// Timed words cut into captions: a phrase pass cuts at sentence ends, long pauses and (unless
// kept) clause marks; each phrase is then broken into captions of even length at the cheapest
// places by a two-pass dynamic programme, within a number of words, a number of characters
// and 3.2 s a caption, and away from breaks that read badly (after "the", inside a name or a
// number).
//
// Lengths are user-perceived characters; letters, numbers, case, white space and punctuation
// are Unicode's properties. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/LayerContent.h"

namespace pelmora {

using CaptionGroup = std::vector<CaptionWord>;

// The longest a caption of several words may last, and the pause that ends a phrase.
inline constexpr double maxCaptionSeconds = 3.2;
inline constexpr double phrasePause = 0.35;

// The groups of `words` (one time base, spoken order), one per caption, in order. Words whose
// text is empty once blanks are trimmed are dropped, and so are words whose times are not
// finite; the others are copied unchanged. Up to `maxWords` words a caption (at least 1), and
// `maxCharacters` characters (max(14, 7 × words) when none is given), counting one character
// for each space between words when `countSpaces`. Clause marks (commas and the like) end a
// phrase of two words or more unless `keepPauseMarks`.
std::vector<CaptionGroup> groupCaptionWords(const std::vector<CaptionWord>& words,
                                            std::int64_t maxWords,
                                            std::optional<std::int64_t> maxCharacters,
                                            bool countSpaces, bool keepPauseMarks);

// One phrase broken into captions: the fewest captions, or one more when that reads better,
// cut where the costs are lowest. A single word is always a caption of its own.
std::vector<CaptionGroup> breakPhrase(const std::vector<CaptionWord>& phrase, std::int64_t maxWords,
                                      std::int64_t maxCharacters, bool countSpaces);

// The cost of ending a caption with `last` and starting the next with `next`: a bonus after a
// clause mark, a penalty after a short function word, inside a run of capitalised words,
// before a number and after a figure.
double breakPenalty(const CaptionWord& last, const CaptionWord& next);

// The last character of the text that is neither white space nor a closing mark (quotes,
// brackets), as a view into `text`; none when there is no such character.
std::optional<std::string_view> lastMarkCharacter(std::string_view text);

// Membership of one character in the three sets: sentence ends (". ? ! …" and their CJK,
// Arabic and Devanagari forms), pause marks (", ; :" and theirs) and closing marks.
bool isSentenceEnd(std::string_view character);
bool isPauseMark(std::string_view character);
bool isClosingMark(std::string_view character);

// The short function words of six languages, lower case, in their stored order: 276 entries,
// 269 distinct (a few words belong to two languages). Built once.
const std::vector<std::string_view>& captionStopWords();
// Whether a lower-case word is one of them.
bool isCaptionStopWord(std::string_view lowerCaseWord);

}  // namespace pelmora
