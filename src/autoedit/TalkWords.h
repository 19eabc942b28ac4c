#pragma once
// The talk editor's words: how a transcript word is normalised, a leading French elision
// dropped, which words are hesitations and which function words, and a sentence's content
// words. The word rules work on normalised words only. Pure, any thread; the two sets are
// built once, on first use, and only read afterwards.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "sound/Transcript.h"

namespace pelmora::TalkEditor {

// Lower-cased, diacritics folded, only letters and numbers kept: "C'est" gives "cest",
// "Déjà-vu" "dejavu", "3,5" "35", "!" the empty string.
std::string normalizeWord(std::string_view word);
// The normalised word without a leading French elision ("l'", "d'", "j'", "t'", "s'", "n'",
// "m'", "c'", "qu'", the typographic apostrophe too) that leaves at least two characters.
std::string dropElision(std::string_view word);

// The 23 hesitations ("euh", "um", ...), normalised.
const std::unordered_set<std::string>& hesitationWords();
// The French and English function words and very common verbs and fillers (277 distinct, some
// with accents, which no normalised word can match).
const std::unordered_set<std::string>& stopWords();

// The sentence's normalised words of at least 3 characters that are neither stop words nor
// hesitations, in word order, repeats kept.
std::vector<std::string> listContentWords(const Sentence& sentence);

}  // namespace pelmora::TalkEditor
