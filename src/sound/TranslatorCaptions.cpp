// A caption set translated one caption for one: the times stay, the words are spread anew.

#include <algorithm>

#include "model/AIError.h"
#include "sound/Translator.h"

namespace pelmora::Translator {

// Translates each caption's text in batches, then builds one subtitle per caption with the
// caption's own start and end. The language pair is checked before the first batch, even for an
// empty list. The answers gather in one list whose positions match the captions, and the second
// loop pairs them by index. For spaced targets the translation is then cut into units that share
// the caption's span.
std::vector<Subtitle> translateCaptionSet(const std::vector<TranscriptText::Cue>& captions,
                                          const std::string& source, const std::string& target,
                                          const Progress& progress, TranslationService& service) {
    requireTranslatable(source, target, service);
    std::vector<std::string> translations;
    translations.reserve(captions.size());
    for (std::size_t first = 0; first < captions.size(); first += batchSize) {
        const std::size_t last = std::min(captions.size(), first + batchSize);
        std::vector<std::string> texts;
        for (std::size_t i = first; i < last; ++i) texts.push_back(captions[i].text);
        const std::unique_ptr<TranslationSession> session = service.makeSession(source, target);
        std::vector<std::string> answers = translateBatch(texts, *session);
        // A batch with a text too few or too many would shift later translations onto the wrong
        // captions, so it ends the whole call.
        if (answers.size() != texts.size())
            throw AIError(incompleteMessage(answers.size(), texts.size()));
        for (std::string& answer : answers) translations.push_back(std::move(answer));
        if (progress)
            progress(static_cast<double>(translations.size()) / static_cast<double>(captions.size()));
    }
    const bool unspaced = TranscriptText::isUnspaced(target);
    std::vector<Subtitle> out;
    out.reserve(captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const TranscriptText::Cue& cue = captions[i];
        Subtitle subtitle{cue.start, cue.end, translations[i], {}};
        if (!unspaced) {
            // The caption's span is the one source word the units share by length.
            const std::vector<Word> span{{translations[i], cue.start, std::max(cue.start, cue.end)}};
            // Unit times are absolute, while subtitle words count from the caption's start: a unit
            // at 12.5 in a caption from 12.0 is stored as 0.5.
            for (const Word& unit : spreadUnits(splitTranslation(translations[i], false), span))
                subtitle.words.push_back({unit.text, unit.start - cue.start, unit.end - cue.start, {}});
        }
        out.push_back(std::move(subtitle));
    }
    return out;
}

}  // namespace pelmora::Translator
