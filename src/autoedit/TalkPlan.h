#pragma once
// The talk editor's plan: a talking-head recording cut without a language model. Fixed rules
// mark hesitations, stutters and repeated words inside sentences, an ending said again at the
// start of the next sentence, remarks to the camera operator, earlier takes of a sentence said
// again a little later, and, for a target length, the least important sentences. Pure.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "autoedit/RushPlan.h"
#include "model/Uuid.h"
#include "sound/Transcript.h"

namespace pelmora::TalkEditor {

// Phrases that mark a remark to the camera operator, in their order.
inline constexpr std::array<std::string_view, 18> asidePhrases{
    "je recommence", "on recommence", "je reprends",    "on reprend",  "attends",
    "attend",        "on la refait",  "je la refais",   "coupe",       "je me suis trompé",
    "let me start",  "start again",   "start over",     "one more time", "hold on",
    "scratch that",  "take two",      "let me redo"};

// One decision per sentence, in order, with a short reason on each one touched; no title or
// summary. `target`: seconds of kept speech (RushPlan::measureKeptSpeech) to cut down to.
RushPlan makePlan(const Uuid& clipID, const std::vector<Sentence>& sentences,
                  std::optional<double> target);

// Words i and j follow closely (under 0.32 s) and j does not look like the capitalised start
// of a new sentence; false when j is past the words.
bool isStumblePair(const std::vector<TranscriptWord>& words, std::size_t i, std::size_t j);
// The same normalised words in the same order.
bool isSameRun(std::span<const std::string> a, std::span<const std::string> b);
// The decision's words not dropped, normalised, those that normalise to nothing left out.
std::vector<std::string> listKeptWords(const RushPlan::Decision& decision);
// A one-word phrase is one of the first two kept words; a longer one appears as whole words.
bool matchesAside(std::string_view phrase, const std::vector<std::string>& kept);
// 1 minus the word edit distance over the longer length; 0 when either list is empty.
double wordSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b);
// "<count> <kind>" per kind, with "s" from 2 ("1 stutter", "3 hesitations").
std::vector<std::string> describeCounts(const std::map<std::string, int>& counts);
// The indices by ascending score, equal scores in their given order.
std::vector<std::size_t> sortByScore(std::vector<std::size_t> indices,
                                     const std::vector<double>& scoreOfIndex);

}  // namespace pelmora::TalkEditor
