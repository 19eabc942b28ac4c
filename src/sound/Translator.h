#pragma once
// Translation of captions on this computer: the language vocabulary (guessing a text's
// language, the canonical form of identifiers, English names, reading a typed language), the
// translation of timed words sentence by sentence with the words re-timed over the source
// sentence, and the cutting of translated words into subtitles.
//
// The language functions and the timing functions are pure and may run on any thread. The
// translating functions block while batches are translated: call them off the main thread;
// their progress callback runs on the calling thread, after each batch. Failures are thrown:
// AIError for the messages below, TranslationError of the translator, or the batch
// translator's own error; a failed batch ends the whole translation with no partial result.

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/LayerContent.h"
#include "platform/language/LanguageTag.h"
#include "platform/language/TranslationService.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptText.h"

namespace pelmora::Translator {

using Word = Transcriber::Word;

// --- Languages -----------------------------------------------------------------------------

struct LanguageName {
    std::string_view code;
    std::string_view name;
};

// The 27 languages offered for translation, in this order (lookups take the first row that
// fits).
inline constexpr std::array<LanguageName, 27> languageNames{{
    {"ar", "Arabic"},
    {"zh-Hans", "Chinese (Simplified)"},
    {"zh-Hant", "Chinese (Traditional)"},
    {"da", "Danish"},
    {"nl", "Dutch"},
    {"en", "English"},
    {"fi", "Finnish"},
    {"fr", "French"},
    {"de", "German"},
    {"he", "Hebrew"},
    {"hi", "Hindi"},
    {"id", "Indonesian"},
    {"it", "Italian"},
    {"ja", "Japanese"},
    {"ko", "Korean"},
    {"ms", "Malay"},
    {"nb", "Norwegian"},
    {"pl", "Polish"},
    {"pt-BR", "Portuguese (Brazil)"},
    {"pt-PT", "Portuguese (Portugal)"},
    {"ru", "Russian"},
    {"es", "Spanish"},
    {"sv", "Swedish"},
    {"th", "Thai"},
    {"tr", "Turkish"},
    {"uk", "Ukrainian"},
    {"vi", "Vietnamese"},
}};

// How many user-perceived characters of a text the detection reads, and how many words of a
// transcript are joined for it.
inline constexpr std::size_t detectionCharacters = 4000;
inline constexpr std::size_t detectionWords = 600;

// The language of the text's first 4000 characters as a BCP-47 identifier ("en", "zh",
// "zh-Hant"); none when no language is recognised.
std::optional<std::string> detectLanguage(std::string_view text);

// The canonical identifier: "zh-Hans" or "zh-Hant" for Chinese, "pt-BR" or "pt-PT" for
// Portuguese, "nb" for Norwegian, else the bare language code ("en-US" gives "en"); an
// identifier without a language code comes back unchanged.
std::string normalizeLanguage(std::string_view identifier);

// The language's script: its own, else "Hant" for the regions TW, HK and MO and "Hans" for
// every other.
std::string resolveScript(const LanguageTag& language);

// The English name: the table's row of that exact code, else the first row that matches, else
// ICU's English name, else the identifier itself.
std::string describeLanguage(std::string_view identifier);

// Whether a and b name the same language for translation (Chinese also by script).
bool matchLanguages(std::string_view a, std::string_view b);

// A typed language (a code or an English name, any case, blanks around it) as one of the
// table's codes; none when it names none of them.
std::optional<std::string> parseLanguage(std::string_view input);

// --- Translating timed words ---------------------------------------------------------------

// Words cut into a sentence, and their text in the source language.
struct Sentence {
    std::vector<Word> words;
    std::string text;

    bool operator==(const Sentence&) const = default;
};

using Availability = TranslationAvailability;

// Receives the share of sentences translated so far, after each batch.
using Progress = std::function<void(double)>;
// Translates a batch of texts: one text each, in order, or throws.
using BatchTranslator = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

inline constexpr std::size_t batchSize = 40;

// The translator of this computer (neural models where one covers the pair, else Apertium).
TranslationService& defaultService();

// Never fails.
Availability checkAvailability(const std::string& source, const std::string& target,
                               TranslationService& service = defaultService());

// The source language of timed words: the given one, else detected from the first 600 words
// ("en" when nothing is recognised).
std::string resolveSource(const std::vector<Word>& words, const std::optional<std::string>& source);

// "Downloading the translation model… 38 %" for a fraction of 0.38.
inline constexpr std::string_view downloadingModelText = "Downloading the translation model…";
std::string describeModelDownload(double fraction);

// Fetches the model the pair is translated with when it isn't on this computer yet, reporting
// the share fetched; nothing for a pair without one. Throws TranslationError (no network,
// cancelled).
void prepareTranslation(const std::string& source, const std::string& target,
                        const std::function<void(double)>& progress = {},
                        const std::atomic<bool>* cancel = nullptr);

// Fails with "This is already in …" or the availability messages unless the pair can be
// translated here now.
void requireTranslatable(const std::string& source, const std::string& target,
                         TranslationService& service = defaultService());

// The texts translated in one request (client identifiers are the positions); a position that
// no usable response names keeps its source text. Throws the session's error.
std::vector<std::string> translateBatch(const std::vector<std::string>& texts,
                                        TranslationSession& session);

// All texts through one session of the pair, in one request.
std::vector<std::string> translateTexts(const std::vector<std::string>& texts,
                                        const std::string& source, const std::string& target,
                                        TranslationService& service = defaultService());

// Timed words in the target language. The source, when none is given, is detected from the
// first 600 words ("en" when nothing is recognised). Fails with "This is already in …", the
// availability messages, the incomplete-translation message, or the translator's error.
std::vector<Word> translateWords(const std::vector<Word>& words,
                                 const std::optional<std::string>& source,
                                 const std::string& target, const Progress& progress = {},
                                 TranslationService& service = defaultService());

// The same with the caller's batch translator, without language checks.
std::vector<Word> translateWordsUsing(const std::vector<Word>& words, const std::string& source,
                                      const std::string& target, const Progress& progress,
                                      const BatchTranslator& translator);

// The words (blank ones dropped) cut into sentences at sentence marks (not after
// abbreviations and initials followed by a short pause), pauses of 2 s, 70 words, or 40 words
// and a clause mark or a pause of 0.5 s.
std::vector<Sentence> makeSentences(const std::vector<Word>& words, const std::string& source);

// A translated sentence cut into the units to time: words, with punctuation glued to them by
// no-break spaces (spaced languages) or carried to the word they open (unspaced ones).
std::vector<std::string> splitTranslation(std::string_view text, bool unspaced);

// The units timed over the source words of their sentence, in proportion to their lengths.
std::vector<Word> spreadUnits(const std::vector<std::string>& units, const std::vector<Word>& words);

// Messages.
inline constexpr std::string_view alreadyInText = "This is already in ";
inline constexpr std::string_view downloadNeededText =
    " isn't on this computer yet for translation. Translate once from the Captions panel (the "
    "system offers the download), or add it in System Settings, General, Language & Region, "
    "Translation Languages.";
std::string unsupportedMessage(const std::string& source, const std::string& target);
std::string incompleteMessage(std::size_t received, std::size_t sent);

// --- Subtitles -----------------------------------------------------------------------------

struct Subtitle {
    double start = 0;
    double end = 0;
    std::string text;
    // Word timings relative to `start`, for spaced languages; empty for unspaced ones.
    std::vector<CaptionWord> words;

    bool operator==(const Subtitle&) const = default;
};

// Translated words cut into subtitles in time order: caption groups within the language's
// limits (or maxWords), too-short ones merged, each held for its reading time, and touching
// neighbours' boundary moved toward the one that needs the time. Pure; never fails.
std::vector<Subtitle> makeSubtitles(const std::vector<Word>& words, std::string_view language,
                                    std::optional<int> maxWords = std::nullopt);

// Timed captions translated one for one (a video's caption set): each keeps its start and end,
// its text becomes the translation, and its words are spread over it by their length (none for
// unspaced targets). Captions go in batches of 40, progress after each; blank captions and
// captions without a word come back as they were. Fails as translateWords (the languages are
// checked first), or with the translator's error; nothing is returned then.
std::vector<Subtitle> translateCaptionSet(const std::vector<TranscriptText::Cue>& captions,
                                          const std::string& source, const std::string& target,
                                          const Progress& progress = {},
                                          TranslationService& service = defaultService());

// The characters of a group of words, with one per gap between words for spaced languages.
std::int64_t joinedLength(const std::vector<CaptionWord>& group, bool unspaced);

}  // namespace pelmora::Translator
