#pragma once
// The readable and exchangeable forms of a transcript (paragraphs, time stamps, subtitle cues,
// SubRip, WebVTT, JSON) and the reader of SubRip and WebVTT files. Pure text work: every
// function may be called from any thread.
//
// Characters are user-perceived characters (grapheme clusters), not bytes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Hashing.h"
#include "sound/Transcript.h"

namespace pelmora::TranscriptText {

// One subtitle cue; `text` is on one line (the file writers break it only in what they write).
struct Cue {
    double start = 0;
    double end = 0;
    std::string text;

    bool operator==(const Cue&) const = default;
};

struct Paragraph {
    double start = 0;
    double end = 0;
    std::string text;

    bool operator==(const Paragraph&) const = default;
};

inline void hashInto(Hasher& h, const Cue& v) {
    hashMember(h, v.start);
    hashMember(h, v.end);
    hashMember(h, v.text);
}
inline void hashInto(Hasher& h, const Paragraph& v) {
    hashMember(h, v.start);
    hashMember(h, v.end);
    hashMember(h, v.text);
}

// The characters that end a sentence when they are a word's last character.
inline constexpr std::string_view sentenceMarks = ".?!…。？！؟।";

// Every caller's limits.
inline constexpr int cueCharacterLimit = 84;
inline constexpr double cueDurationLimit = 6.0;
inline constexpr int cueLineLength = 42;

// True when the locale's language is written without spaces between words (ja, zh, yue, th).
bool isUnspaced(std::string_view locale);

// The word's text is not empty and its last character is one of `sentenceMarks`.
bool endsSentence(std::string_view word);

// The texts of the words joined with nothing between them for unspaced locales, else with one
// space.
std::string joinWords(const std::vector<TranscriptWord>& words, std::string_view locale);

std::vector<Paragraph> makeParagraphs(const std::vector<TranscriptWord>& words,
                                      std::string_view locale);
// The paragraphs separated by one blank line; with `showTimes`, each starts with "[stamp] ".
std::string makeReadableText(const std::vector<Paragraph>& paragraphs, bool showTimes);
// "mm:ss", or "h:mm:ss" with `showHours` or from an hour on.
std::string makeStamp(bool showHours, double seconds);

std::vector<Cue> makeCues(const std::vector<TranscriptWord>& words, std::string_view locale,
                          int characterLimit, double durationLimit);
// Longer texts are broken once, at the space nearest their middle.
std::string wrapCueText(std::string_view text, int lineLength);
// "hh:mm:ss" + separator + "mmm", hours not capped.
std::string makeTimecode(std::string_view separator, double seconds);
std::string makeSRT(const std::vector<Cue>& cues);
std::string makeWebVTT(const std::vector<Cue>& cues);
// Pretty-printed, members sorted by name, "/" not escaped; none when the transcript cannot be
// encoded (a time that is not finite, text that is not UTF-8).
std::optional<std::string> makeJSON(const Transcript& transcript);
// The writer's formats, in order.
inline constexpr std::array<std::string_view, 5> formatNames{"text", "timed", "srt", "vtt", "json"};
// "text", "timed", "srt", "vtt" or "json", compared exactly; any other name gives "text".
std::string formatTranscript(const Transcript& transcript, std::string_view format);

// --- Reading subtitle files ---------------------------------------------------------------

// The cues of a SubRip or WebVTT file, sorted by start (equal starts keep their file order);
// empty when nothing usable is found.
std::vector<Cue> parseSubtitles(std::string_view file);
// "start --> end [settings]" in seconds, or none.
std::optional<std::pair<double, double>> parseTimeLine(std::string_view line);
// "[hh:]mm:ss[.,]fff" in seconds, or none.
std::optional<double> parseTime(std::string_view text);
// Without markup, brace blocks, the common entities and runs of spaces.
std::string cleanCueText(std::string_view text);

}  // namespace pelmora::TranscriptText
