#pragma once
// How much each sentence of a talk matters: its content words weighed by how often the talk
// comes back to them and how rare they are, adjusted by figures, questions, emphasis, length,
// digressions, the talk's topic and its opening and closing, then smoothed with its
// neighbours. Pure.

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sound/Transcript.h"

namespace pelmora::TalkEditor {

inline constexpr std::array<std::string_view, 24> emphasisPhrases{
    "important", "secret", "retenez",   "retiens",  "clé",      "cle",     "jamais",  "toujours",
    "surtout",   "le plus", "attention", "incroyable", "key",   "remember", "never",  "always",
    "most",      "crucial", "mistake",  "erreur",   "problème", "solution", "astuce", "tip"};
inline constexpr std::array<std::string_view, 13> digressionPhrases{
    "je digresse", "petite parenthese", "entre parentheses", "au passage", "d'ailleurs",
    "rien a voir", "bref",              "by the way",        "side note",  "off topic",
    "anyway",      "random thought",    "unrelated"};

// One non-negative score per sentence, in order; higher matters more.
std::vector<double> rateSentences(const std::vector<Sentence>& sentences);
// The raw score of sentence `index`; `counts` gives in how many sentences each content word
// occurs, `topics` the talk's topic words, `n` the number of sentences (at least 1).
double scoreSentence(std::size_t index, const Sentence& sentence,
                     const std::map<std::string, int>& counts, const std::set<std::string>& topics,
                     const std::vector<Sentence>& sentences, double n);
// 0.7 of the raw score and 0.15 of each neighbour's (a missing one counts as the sentence's own).
double smoothScore(std::size_t index, const std::vector<double>& raw);

}  // namespace pelmora::TalkEditor
