#pragma once
// Key words of captions: words kept lit for as long as their caption shows. The automatic
// choice scores every word (figures and amounts, a list of attention words, capitals, names,
// long words; never short function words) and keeps the best word of the best captions.
// Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// How much a word stands out; 0 means never a key word. `startsSentence`: the word follows a
// sentence end or opens the text; `captionInCapitals`: its caption is written all in capitals.
double scoreKeyWord(std::string_view text, bool startsSentence, bool captionInCapitals);

// For every caption (its words' texts), the index of its key word or none: each caption's best
// word scoring 1 or more is a candidate, and the best max(1, ⌊0.4 × captions⌋) candidates keep
// their word (equal scores: the earlier caption first).
std::vector<std::optional<std::size_t>> chooseKeyWords(
    const std::vector<std::vector<std::string>>& captions);

// A word as lists and captions are compared: lower case, without the characters at both ends
// that are neither letters, marks nor numbers ("Free!" and "free," are both "free").
std::string normalizeKeyWord(std::string_view text);

// The attention words of English and French, lower case, in their stored order: 61 entries,
// 60 distinct ("secret" is in both languages). Built once.
const std::vector<std::string_view>& captionEmphasisWords();

}  // namespace pelmora
