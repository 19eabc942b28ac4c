/*
 * Builds a talk plan by marking decisions in passes, without ever removing one, so decision i
 * stays sentence i throughout. Single sentences are cleaned of stumbles first, then endings
 * repeated by the next sentence are trimmed, then whole asides and earlier takes are dropped. Each
 * pass compares only the words the earlier ones left, which is why their order matters. Cutting to
 * a target length comes last, because it measures the speech still kept.
 */
#include "autoedit/TalkPlan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <set>

#include "autoedit/TalkImportance.h"
#include "autoedit/TalkText.h"
#include "autoedit/TalkWords.h"

namespace pelmora::TalkEditor {

namespace {

// Seconds of silence between two words; a pause this long or longer makes a repetition count as
// deliberate.
constexpr double stumbleGap = 0.32;
constexpr std::size_t longestRepeatGroup = 6;
constexpr std::size_t followingTakes = 3;

// "%.0f" whatever the locale.
std::string formatWholeSeconds(double seconds) {
    std::array<char, 400> buffer{};  // the longest double written without decimals
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                       std::chars_format::fixed, 0);
    return std::string(buffer.data(), written.ptr);
}

std::vector<std::string> normalizeAll(const std::vector<TranscriptWord>& words) {
    std::vector<std::string> normal;
    normal.reserve(words.size());
    for (const TranscriptWord& word : words) normal.push_back(normalizeWord(word.text));
    return normal;
}

// Pass 1 on one sentence: hesitations, stutters and repeated groups of words.
void markStumbles(RushPlan::Decision& decision) {
    // Two independent scans fill one set of dropped indices: the first judges words against their
    // right neighbour, the second looks for repeated groups over all the words, including those
    // already dropped.
    const std::vector<TranscriptWord>& words = decision.sentence.words;
    const std::vector<std::string> norm = normalizeAll(words);
    const std::size_t count = norm.size();
    std::set<std::int64_t> dropped;
    std::map<std::string, int> counts;
    const auto drop = [&](std::size_t index, const char* kind) {
        dropped.insert(static_cast<std::int64_t>(index));
        ++counts[kind];
    };

    for (std::size_t l = 0; l < count; ++l) {
        if (hesitationWords().contains(norm[l])) {
            drop(l, "hesitation");
            continue;
        }
        if (l + 1 >= count) continue;
        // The earlier of two equal words goes, so in a run of three the last one stays. Figures
        // are exempt, since "20 20" can be meant.
        if (!norm[l].empty() && norm[l] == norm[l + 1] && !isAllNumeric(norm[l]) &&
            isStumblePair(words, l, l + 1)) {
            drop(l, "stutter");
            continue;
        }
        const std::size_t length = countCharacters(norm[l]);
        // A false start: "pro" right before "problem" is dropped because it is a shorter beginning
        // of it. The minimum of two characters spares one-letter words, which begin many others.
        if (length >= 2 && length <= 4 && length < countCharacters(norm[l + 1]) &&
            norm[l + 1].starts_with(norm[l]) && isStumblePair(words, l, l + 1))
            drop(l, "stutter");
    }

    const std::span<const std::string> all(norm);
    std::size_t l = 0;
    while (l < count) {
        bool found = false;
        // Longest group first, and at most half of what is left so that both copies fit. For A B C
        // A B C D, n = 3 matches at 0 and drops words 0 to 2. With fewer than four words left the
        // loop doesn't run.
        for (std::size_t n = std::min((count - l) / 2, longestRepeatGroup); n >= 2; --n) {
            const auto group = all.subspan(l, n);
            // A group made only of stop words or empty strings is not taken as a repeat.
            const bool meaningful = std::any_of(group.begin(), group.end(), [](const std::string& w) {
                return !w.empty() && !stopWords().contains(w);
            });
            if (isSameRun(group, all.subspan(l + n, n)) && meaningful &&
                isStumblePair(words, l + n - 1, l + n)) {
                for (std::size_t k = l; k < l + n; ++k) dropped.insert(static_cast<std::int64_t>(k));
                ++counts["repeat"];
                // Continues at the second copy, so a third copy is compared with it in turn and
                // only the last one survives.
                l += n;
                found = true;
                break;
            }
        }
        if (!found) ++l;
    }

    // A sentence without words also ends up here as true and is not kept.
    bool everyWord = true;
    for (std::size_t k = 0; k < count && everyWord; ++k)
        everyWord = dropped.contains(static_cast<std::int64_t>(k));
    decision.dropWords = std::move(dropped);
    if (everyWord) {
        decision.keep = false;
        decision.reason = "Only hesitations";
    } else if (!decision.dropWords.empty()) {
        std::vector<std::string> texts = describeCounts(counts);
        // Sorting the finished texts puts the number first: "1 stutter" comes before "2
        // hesitations", though the map lists them by kind.
        std::sort(texts.begin(), texts.end());
        std::string reason;
        for (const std::string& text : texts) reason += (reason.empty() ? "" : ", ") + text;
        decision.reason = std::move(reason);
    }
}

// Pass 2 on sentences i and i + 1: the ending of i said again at the start of i + 1.
void markEndingSaidAgain(RushPlan::Decision& current, const RushPlan::Decision& next) {
    // Maps a position in the kept words `a` back to the word's index in the sentence, which is
    // what dropWords holds.
    std::vector<std::size_t> indices;
    std::vector<std::string> a;
    for (std::size_t j = 0; j < current.sentence.words.size(); ++j) {
        if (current.dropsWord(j)) continue;
        indices.push_back(j);
        a.push_back(normalizeWord(current.sentence.words[j].text));
    }
    std::vector<std::string> b;
    for (std::size_t j = 0; j < next.sentence.words.size(); ++j)
        if (!next.dropsWord(j)) b.push_back(normalizeWord(next.sentence.words[j].text));
    // At least five words in `a` also ensure that the search below starts at or after its stopping
    // point, so the unsigned k cannot run below zero.
    if (a.size() < 5 || b.size() < 3) return;

    const std::span<const std::string> opening = std::span<const std::string>(b).first(3);
    // Searches backwards from the last three words and stops at a third of the sentence: with 9
    // kept words k goes from 6 to 3, so the first three are never dropped.
    for (std::size_t k = a.size() - 3;; --k) {
        if (isSameRun(std::span<const std::string>(a).subspan(k, 3), opening)) {
            // The next sentence may be at most three words longer than the repeated ending: for an
            // ending of 3 words, at most 6. Otherwise the match nearest the end settles it and
            // nothing is dropped.
            if (b.size() > a.size() - k + 3) return;
            for (std::size_t m = k; m < a.size(); ++m)
                current.dropWords.insert(static_cast<std::int64_t>(indices[m]));
            current.reason = current.reason.empty() ? "ending said again"
                                                    : current.reason + ", ending said again";
            return;
        }
        if (k == a.size() / 3) return;
    }
}

// The words that say what a take is about: longer than 2 characters and not stop words, or
// figures.
std::set<std::string> keyWordsOf(const std::vector<std::string>& words) {
    std::set<std::string> keys;
    for (const std::string& word : words)
        if ((countCharacters(word) > 2 && !stopWords().contains(word)) || isAllNumeric(word))
            keys.insert(word);
    return keys;
}

// Sentence l's kept words `w` are an earlier take of `v`, said again later.
bool isEarlierTake(const std::vector<std::string>& w, const std::vector<std::string>& v) {
    // Integer form of "v has at least 0.6 of w's length": 10 words need 6. Up to three words, v
    // needs two.
    const std::size_t lengthW = w.size();
    if (6 * lengthW < 20) {
        if (v.size() < 2) return false;
    } else if (v.size() < 6 * lengthW / 10) {
        return false;
    }
    const std::set<std::string> kw = keyWordsOf(w);
    if (!kw.empty()) {
        const std::set<std::string> kv = keyWordsOf(v);
        const auto shared = static_cast<double>(std::count_if(
            kw.begin(), kw.end(), [&](const std::string& word) { return kv.contains(word); }));
        // Three quarters of w's distinct key words must come back in v, so 3 of 4 pass. A take
        // without key words skips this test.
        if (shared / static_cast<double>(kw.size()) < 0.75) return false;
    }
    std::size_t prefix = 0;
    while (prefix < std::min(lengthW, v.size()) && w[prefix] == v[prefix]) ++prefix;
    // Counts how far w can be followed through v in order, extra words in v allowed. The count
    // stops at the first word of w that v lacks: A B C D against A C D gives 1.
    std::size_t inOrder = 0;
    for (const std::string& word : v)
        if (inOrder < lengthW && word == w[inOrder]) ++inOrder;
    // Callers pass at least two words in w, so the divisions hold, and the length test above
    // leaves v at least two, so back() is valid.
    const double whole = static_cast<double>(lengthW);
    const bool sameEnd = lengthW > 2 && w.back() == v.back() && inOrder / whole >= 0.8;
    // Any one of these signs is enough: the same ending, a shared start, or few word edits between
    // the two.
    return sameEnd || (lengthW <= 6 && prefix >= 3) || prefix / whole >= 0.6 ||
           wordSimilarity(w, v) >= 0.62;
}

// Pass 3: remarks to the camera operator and earlier takes.
void markAsidesAndTakes(std::vector<RushPlan::Decision>& decisions) {
    for (std::size_t l = 0; l < decisions.size(); ++l) {
        if (!decisions[l].keep) continue;
        const std::vector<std::string> w = listKeptWords(decisions[l]);
        const bool aside = std::any_of(asidePhrases.begin(), asidePhrases.end(),
                                       [&](std::string_view phrase) { return matchesAside(phrase, w); });
        // The phrase alone isn't enough: in a sentence of ten or more kept words it is taken as
        // part of the talk.
        if (aside && w.size() <= 9) {
            decisions[l].keep = false;
            decisions[l].reason = "Aside to the camera";
            continue;
        }
        if (w.size() < 2) continue;
        // Dropped sentences still use up the window of three. Going forward resolves chains: if
        // the first is a take of the second and the second of the third, only the third stays.
        for (std::size_t m = l + 1; m <= l + followingTakes && m < decisions.size(); ++m) {
            if (!decisions[m].keep) continue;
            if (!isEarlierTake(w, listKeptWords(decisions[m]))) continue;
            decisions[l].keep = false;
            decisions[l].reason = "Earlier take (said again at " +
                                  formatWholeSeconds(decisions[m].sentence.start) + " s)";
            break;
        }
    }
}

// Pass 4: the least important sentences go until the kept speech fits the target.
void cutToTarget(RushPlan& plan, const std::vector<Sentence>& sentences, double target) {
    // Scores come from the full list of sentences, dropped ones included, so they can be indexed
    // by decision.
    const std::vector<double> scores = rateSentences(sentences);
    double kept = RushPlan::measureKeptSpeech(plan);
    std::vector<std::size_t> candidates;
    // The first and last sentences are never candidates, so the target may stay out of reach.
    // Writing i + 1 on the left keeps an empty plan from wrapping around.
    for (std::size_t i = 1; i + 1 < plan.decisions.size(); ++i)
        if (plan.decisions[i].keep) candidates.push_back(i);
    const std::string reason =
        "Less important (to reach " + formatWholeSeconds(std::round(target)) + " s)";
    for (const std::size_t i : sortByScore(std::move(candidates), scores)) {
        if (!(kept > target)) break;
        // The copy is taken while the decision is still marked as kept, so that its own share of
        // speech can be subtracted. With 100 s kept, a target of 90 and lowest sentences of 6 and
        // 5 s, the total goes to 94, then 89, and stops.
        RushPlan alone;
        alone.decisions.push_back(plan.decisions[i]);
        plan.decisions[i].keep = false;
        plan.decisions[i].reason = reason;
        kept -= RushPlan::measureKeptSpeech(alone);
    }
}

}  // namespace

bool isStumblePair(const std::vector<TranscriptWord>& words, std::size_t i, std::size_t j) {
    if (j >= words.size() || i >= words.size()) return false;
    // Overlapping words give a negative gap and pass.
    if (!(words[j].start - words[i].end < stumbleGap)) return false;
    const std::string& second = words[j].text;
    // A capital after a lower-case word suggests a new sentence or a name, so "the The" is no
    // stumble, while "The the" and "The The" are. "I" is exempt because it is always written as a
    // capital.
    if (second.empty() || !startsUpperCase(second) || second == "I" || second.starts_with("I'"))
        return true;
    return startsUpperCase(words[i].text);
}

bool isSameRun(std::span<const std::string> a, std::span<const std::string> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Words that normalise to nothing are left out, so positions in the result are not word indices of
// the sentence.
std::vector<std::string> listKeptWords(const RushPlan::Decision& decision) {
    std::vector<std::string> kept;
    const std::vector<TranscriptWord>& words = decision.sentence.words;
    for (std::size_t j = 0; j < words.size(); ++j) {
        if (decision.dropsWord(j)) continue;
        std::string normal = normalizeWord(words[j].text);
        if (!normal.empty()) kept.push_back(std::move(normal));
    }
    return kept;
}

bool matchesAside(std::string_view phrase, const std::vector<std::string>& kept) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= phrase.size()) {
        std::size_t end = phrase.find(' ', start);
        if (end == std::string_view::npos) end = phrase.size();
        if (end > start) pieces.push_back(normalizeWord(phrase.substr(start, end - start)));
        start = end + 1;
    }
    if (pieces.empty()) return false;
    if (pieces.size() == 1) {
        // A one-word phrase counts only among the first two kept words, where a remark would open;
        // longer phrases may stand anywhere.
        const std::size_t first = std::min<std::size_t>(kept.size(), 2);
        return std::find(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first),
                         pieces.front()) != kept.begin() + static_cast<std::ptrdiff_t>(first);
    }
    // The spaces around every word restrict the search to whole words: " cut it " is not found in
    // " cut item ".
    const auto joined = [](const std::vector<std::string>& words) {
        std::string text = " ";
        for (const std::string& word : words) text += word + " ";
        return text;
    };
    return joined(kept).find(joined(pieces)) != std::string::npos;
}

// One minus the edit distance in whole words over the longer length: four words against the same
// four plus one give 1 - 1/5 = 0.8. Two rows suffice, and after the last swap the result is in
// `previous`.
double wordSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return 0;
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return 1.0 - static_cast<double>(previous[b.size()]) /
                     static_cast<double>(std::max(a.size(), b.size()));
}

std::vector<std::string> describeCounts(const std::map<std::string, int>& counts) {
    std::vector<std::string> texts;
    for (const auto& [kind, count] : counts)
        texts.push_back(std::to_string(count) + " " + kind + (count >= 2 ? "s" : ""));
    return texts;
}

std::vector<std::size_t> sortByScore(std::vector<std::size_t> indices,
                                     const std::vector<double>& scoreOfIndex) {
    // Lowest score first; equal scores keep their order, so the earlier sentence is cut first. The
    // scores are looked up by sentence index, not by position in the list.
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        return scoreOfIndex[a] < scoreOfIndex[b];
    });
    return indices;
}

RushPlan makePlan(const Uuid& clipID, const std::vector<Sentence>& sentences,
                  std::optional<double> target) {
    RushPlan plan{.clipID = clipID};
    plan.decisions.reserve(sentences.size());
    for (const Sentence& sentence : sentences) plan.decisions.push_back({.sentence = sentence});
    for (RushPlan::Decision& decision : plan.decisions) markStumbles(decision);
    // Going left to right, each pair changes only its first sentence, so the next one is still
    // read with only its stumbles removed.
    for (std::size_t i = 0; i + 1 < plan.decisions.size(); ++i)
        markEndingSaidAgain(plan.decisions[i], plan.decisions[i + 1]);
    markAsidesAndTakes(plan.decisions);
    if (target) cutToTarget(plan, sentences, *target);
    return plan;
}

}  // namespace pelmora::TalkEditor
