// Translating timed words: availability, batches of sentences through a session or the
// caller's translator, and the re-timing of each translated sentence over its source words.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/AIError.h"
#include "platform/language/NeuralTranslation.h"
#include "sound/Translator.h"
#include "sound/TranscriptText.h"

namespace pelmora::Translator {

namespace {

// A client identifier read as a decimal integer with an optional sign; none when it is
// anything else.
std::optional<long long> readIdentifier(std::string_view text) {
    // std::from_chars accepts a leading minus but no plus, so the plus is dropped by hand. A
    // second sign is refused here, or "+-5" would be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "12a" stops at the letter and gives none, as does a number
    // too large for long long.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Steps shared by both translations: sentences in batches, the count check, progress, and the
// re-timing.
std::vector<Word> translateSentences(const std::vector<Word>& words, const std::string& source,
                                     const std::string& target, const Progress& progress,
                                     const BatchTranslator& translator) {
    const std::vector<Sentence> sentences = makeSentences(words, source);
    // Without sentences the translator is never called and no progress is reported.
    if (sentences.empty()) return {};
    std::vector<std::string> translations;
    translations.reserve(sentences.size());
    for (std::size_t first = 0; first < sentences.size(); first += batchSize) {
        const std::size_t last = std::min(sentences.size(), first + batchSize);
        std::vector<std::string> texts;
        texts.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) texts.push_back(sentences[i].text);
        std::vector<std::string> answers = translator(texts);
        // translations[i] is later paired with sentences[i] by position alone, so one missing
        // answer would shift every sentence after it. The throw also discards the batches already
        // translated.
        if (answers.size() != texts.size())
            throw AIError(incompleteMessage(answers.size(), texts.size()));
        for (std::string& answer : answers) translations.push_back(std::move(answer));
        // Progress is reported once a batch is complete, as the share of sentences done. Were
        // batchSize 10, 25 sentences would report 0.4, 0.8 and 1.
        if (progress)
            progress(static_cast<double>(translations.size()) /
                     static_cast<double>(sentences.size()));
    }
    // The target language decides how a translation is split, since it is the translated text that
    // gets cut into units.
    const bool unspaced = TranscriptText::isUnspaced(target);
    std::vector<Word> out;
    out.reserve(words.size());
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        std::vector<Word> timed =
            spreadUnits(splitTranslation(translations[i], unspaced), sentences[i].words);
        // When a translation yields no timed units, the sentence keeps its source words, so its
        // stretch of time is not left without text.
        const std::vector<Word>& chosen = timed.empty() ? sentences[i].words : timed;
        out.insert(out.end(), chosen.begin(), chosen.end());
    }
    return out;
}

}  // namespace

std::string unsupportedMessage(const std::string& source, const std::string& target) {
    return "This computer can't translate " + describeLanguage(source) + " to " +
           describeLanguage(target) + " yet.";
}

std::string incompleteMessage(std::size_t received, std::size_t sent) {
    return "The translation came back incomplete (" + std::to_string(received) + " of " +
           std::to_string(sent) + " sentences).";
}

TranslationService& defaultService() {
    return NeuralTranslation::shared();
}

Availability checkAvailability(const std::string& source, const std::string& target,
                               TranslationService& service) {
    // Whatever the service throws counts as unsupported, so a caller has three answers to handle
    // and no exception. requireTranslatable then reports the pair as one that can't be translated.
    try {
        return service.availability(source, target);
    } catch (...) {
        return Availability::unsupported;
    }
}

std::string resolveSource(const std::vector<Word>& words, const std::optional<std::string>& source) {
    // A source given by the caller is taken as it stands; detection runs only without one.
    if (source) return *source;
    // Only the first detectionWords words are looked at, and std::min keeps the end iterator
    // inside a shorter list. The words are joined by the rules for "en" because their language is
    // not known yet, and "en" is also the answer when detection finds none.
    const std::vector<Word> opening(
        words.begin(),
        words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), detectionWords)));
    return detectLanguage(TranscriptText::joinWords(opening, "en")).value_or("en");
}

std::string describeModelDownload(double fraction) {
    // NaN and the infinities become 0 before the conversion to int, which is undefined for them.
    // Truncation keeps the text from running ahead: 0.478 shows 47 and 0.999 shows 99, so 100
    // appears only at a fraction of 1 or more.
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return std::string(downloadingModelText) + " " +
           std::to_string(static_cast<int>(std::trunc(share * 100))) + " %";
}

void prepareTranslation(const std::string& source, const std::string& target,
                        const std::function<void(double)>& progress,
                        const std::atomic<bool>* cancel) {
    // The work goes to the shared engine, the same one defaultService returns; a caller using
    // another TranslationService gets nothing prepared in it by this call.
    NeuralTranslation::shared().prepare(source, target, progress, cancel);
}

void requireTranslatable(const std::string& source, const std::string& target,
                         TranslationService& service) {
    // Matching languages are refused before the service is asked, so the user reads that the text
    // is already in the target language and not that the pair is unsupported.
    if (matchLanguages(source, target))
        throw AIError(std::string(alreadyInText) + describeLanguage(target) + ".");
    switch (checkAvailability(source, target, service)) {
        // A supported pair is still refused here, with a message about the needed download; only
        // an installed pair lets the function return.
        case Availability::supported:
            throw AIError(describeLanguage(target) + std::string(downloadNeededText));
        case Availability::unsupported:
            throw AIError(unsupportedMessage(source, target));
        case Availability::installed:
            break;
    }
}

std::vector<std::string> translateBatch(const std::vector<std::string>& texts,
                                        TranslationSession& session) {
    if (texts.empty()) return {};
    std::vector<TranslationRequest> requests;
    requests.reserve(texts.size());
    // Each request carries its position in this batch as its identifier ("0", "1", "2"), which
    // lets the answers come back in any order.
    for (std::size_t i = 0; i < texts.size(); ++i) requests.push_back({texts[i], std::to_string(i)});
    const std::vector<TranslationResponse> responses = session.translations(requests);
    // Starting from a copy of the source texts means a sentence without a usable answer keeps its
    // original wording. The result also has as many entries as texts, so the count check in
    // translateSentences holds for this path.
    std::vector<std::string> out = texts;
    for (const TranslationResponse& response : responses) {
        if (!response.clientIdentifier) continue;
        const std::optional<long long> index = readIdentifier(*response.clientIdentifier);
        // The index must lie inside the batch before it is used for writing. With 3 texts, "2" and
        // "+2" both reach the last entry, while "3" and "-1" are skipped; if two responses carry
        // the same index, the later one stays.
        if (!index || *index < 0 || static_cast<unsigned long long>(*index) >= out.size()) continue;
        out[static_cast<std::size_t>(*index)] = response.targetText;
    }
    return out;
}

std::vector<std::string> translateTexts(const std::vector<std::string>& texts,
                                        const std::string& source, const std::string& target,
                                        TranslationService& service) {
    const std::unique_ptr<TranslationSession> session = service.makeSession(source, target);
    return translateBatch(texts, *session);
}

std::vector<Word> translateWords(const std::vector<Word>& words,
                                 const std::optional<std::string>& source,
                                 const std::string& target, const Progress& progress,
                                 TranslationService& service) {
    // The language is settled first because the checks, the sentence splitting and each session
    // all need the same one. A refusal therefore happens before any session is made, and its
    // message can name the detected language.
    const std::string from = resolveSource(words, source);
    requireTranslatable(from, target, service);
    return translateSentences(words, from, target, progress,
                              [&](const std::vector<std::string>& texts) {
                                  // A session per batch, released after it.
                                  const std::unique_ptr<TranslationSession> session =
                                      service.makeSession(from, target);
                                  return translateBatch(texts, *session);
                              });
}

std::vector<Word> translateWordsUsing(const std::vector<Word>& words, const std::string& source,
                                      const std::string& target, const Progress& progress,
                                      const BatchTranslator& translator) {
    // Neither availability nor matching languages are checked on this path. The caller's
    // translator has to return one answer per text, in the order given, or translateSentences
    // throws.
    return translateSentences(words, source, target, progress, translator);
}

}  // namespace pelmora::Translator
