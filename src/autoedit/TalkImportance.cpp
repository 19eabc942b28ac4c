/*
 * Scores the sentences of a talk in stages, each needing the whole result of the one before.
 * Counting the sentences that hold each content word comes first, and the words found in three or
 * more of them supply the topics. Each sentence then gets a raw score from those counts and
 * topics, multiplied up or down by its traits. Smoothing runs last, over the finished raw list, so
 * no smoothed value feeds into a neighbour's.
 */
#include "autoedit/TalkImportance.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "autoedit/TalkText.h"
#include "autoedit/TalkWords.h"

namespace pelmora::TalkEditor {

namespace {

constexpr std::size_t topicLimit = 20;

// Lower-cased and composed, so that a phrase written composed matches however the text was.
std::string lowerComposedText(std::string_view text) {
    // Any ICU failure falls back to the lowered text as it is, so scoring goes on; an accent still
    // in decomposed form may then miss its phrase.
    const std::string lowered = lowerCase(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc) return lowered;
    const icu::UnicodeString composed = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(lowered.data(), static_cast<int32_t>(lowered.size()))),
        status);
    if (U_FAILURE(status)) return lowered;
    std::string out;
    composed.toUTF8String(out);
    return out;
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

}  // namespace

std::vector<double> rateSentences(const std::vector<Sentence>& sentences) {
    std::map<std::string, int> counts;
    for (const Sentence& sentence : sentences) {
        const std::vector<std::string> words = listContentWords(sentence);
        // The set makes a word said twice in one sentence count once, so a count never exceeds the
        // number of sentences.
        for (const std::string& word : std::set<std::string>(words.begin(), words.end())) ++counts[word];
    }

    std::vector<std::pair<std::string, int>> frequent;
    for (const auto& entry : counts)
        if (entry.second > 2) frequent.push_back(entry);
    // The map lists words in byte order and the sort is stable, so ties at the topic limit are cut
    // the same way on every run.
    std::stable_sort(frequent.begin(), frequent.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::set<std::string> topics;
    for (std::size_t i = 0; i < frequent.size() && i < topicLimit; ++i) topics.insert(frequent[i].first);

    const double n = sentences.size() < 2 ? 1.0 : static_cast<double>(sentences.size());
    std::vector<double> raw;
    raw.reserve(sentences.size());
    for (std::size_t i = 0; i < sentences.size(); ++i)
        raw.push_back(scoreSentence(i, sentences[i], counts, topics, sentences, n));
    std::vector<double> smoothed;
    smoothed.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) smoothed.push_back(smoothScore(i, raw));
    return smoothed;
}

double scoreSentence(std::size_t index, const Sentence& sentence,
                     const std::map<std::string, int>& counts, const std::set<std::string>& topics,
                     const std::vector<Sentence>& sentences, double n) {
    const std::vector<std::string> content = listContentWords(sentence);
    if (content.empty()) return 0;
    double sum = 0;
    for (const std::string& word : content) {
        const auto found = counts.find(word);
        const double c = found == counts.end() ? 1.0 : found->second;
        // Words the talk returns to without saying them everywhere weigh most. With n = 10, a word
        // in 1 sentence adds 0.45 * ln 11 = 1.08, one in 3 adds ln 4 * ln 4.33 = 2.03, and one in
        // all 10 adds ln 11 * ln 2 = 1.66.
        const double weight = c >= 2 ? std::log(c + 1) : 0.45;
        sum += weight * std::log(n / c + 1);
    }
    double score = sum / std::sqrt(static_cast<double>(content.size()));

    if (std::any_of(sentence.words.begin(), sentence.words.end(),
                    [](const TranscriptWord& word) { return hasNumeric(word.text); }))
        score *= 1.25;
    const std::string lowered = lowerComposedText(sentence.text);
    if (lowered.find('?') != std::string::npos) score *= 1.15;
    if (containsAny(lowered, emphasisPhrases)) score *= 1.3;
    if (sentence.words.size() < 4) score *= 0.6;
    // These phrases are written without accents, hence the folding, while the emphasis phrases
    // above carry theirs. A digression takes this factor instead of the off-topic one, and without
    // topics nothing is off topic.
    if (containsAny(foldDiacritics(lowered), digressionPhrases)) {
        score *= 0.25;
    } else if (!topics.empty() && std::none_of(content.begin(), content.end(), [&](const std::string& w) {
                   return topics.contains(w);
               })) {
        score *= 0.55;
    }
    if (index == 0 || index + 1 == sentences.size()) score *= 1.4;
    return score;
}

// The weights add up to 1, so a flat list stays flat. For raw scores 2, 4, 0 the middle one
// becomes 0.7 * 4 + 0.15 * (2 + 0) = 3.1, and the first 0.7 * 2 + 0.15 * (2 + 4) = 2.3.
double smoothScore(std::size_t index, const std::vector<double>& raw) {
    const double own = raw[index];
    const double before = index > 0 ? raw[index - 1] : own;
    const double after = index + 1 < raw.size() ? raw[index + 1] : own;
    return 0.7 * own + 0.15 * (before + after);
}

}  // namespace pelmora::TalkEditor
