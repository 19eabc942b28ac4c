/*
 * Turns the timed words of a transcript into readable paragraphs, subtitle files or JSON.
 * formatTranscript chooses the path: the words go through makeParagraphs and makeReadableText,
 * through makeCues and one of the two subtitle writers, or straight to makeJSON. Both grouping
 * functions walk the words once and take them to be in time order, since they judge pauses by the
 * distance from one word's end to the next word's start. The subtitle and JSON writers append to
 * one string reserved in advance. No state is kept between calls.
 */
#include "sound/TranscriptText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "model/UnicodeText.h"
#include "sound/Graphemes.h"
#include "sound/Transcriber.h"

namespace pelmora::TranscriptText {

namespace {

// The same nine characters as `sentenceMarks`, held one by one because several take more than one
// byte and are compared as whole characters. A change to one list belongs in the other too.
constexpr std::array<std::string_view, 9> marks = {".", "?", "!", "…", "。", "？", "！", "؟", "।"};

// Far beyond any media, and small enough that whole seconds and milliseconds fit in 64 bits
// (a word file can carry 1e300).
constexpr double longestTime = 1e12;

// NaN, infinities and negative times become 0 and huge ones are capped, because converting a
// double that does not fit to an integer is undefined. At the cap, milliseconds reach 1e15, well
// within 64 bits.
double usableSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return std::min(seconds, longestTime);
}

// `shape` must have been measured on this same `text`, as `lastStart` is an offset into it. Taking
// the shape as an argument lets makeCues measure each word once for both its length and its
// ending.
bool endsSentence(std::string_view text, const CharacterShape& shape) {
    if (shape.count == 0) return false;
    const std::string_view last = text.substr(shape.lastStart);
    return std::find(marks.begin(), marks.end(), last) != marks.end();
}

using WordIterator = std::vector<TranscriptWord>::const_iterator;

std::string joinRange(WordIterator first, WordIterator last, bool unspaced) {
    // One extra byte per word covers the spaces; for unspaced locales this merely reserves a
    // little too much.
    std::size_t size = 0;
    for (auto it = first; it != last; ++it) size += it->text.size() + 1;
    std::string out;
    out.reserve(size);
    for (auto it = first; it != last; ++it) {
        if (it != first && !unspaced) out += ' ';
        out += it->text;
    }
    return out;
}

}  // namespace

bool isUnspaced(std::string_view locale) {
    const std::string code = Transcriber::languageCode(locale);
    return code == "ja" || code == "zh" || code == "yue" || code == "th";
}

bool endsSentence(std::string_view word) {
    return endsSentence(word, measureCharacters(word));
}

std::string joinWords(const std::vector<TranscriptWord>& words, std::string_view locale) {
    return joinRange(words.begin(), words.end(), isUnspaced(locale));
}

// A pause or a word count closes a paragraph, and a sentence end lowers both thresholds. No
// paragraph exceeds 140 words, since at that count either branch closes.
std::vector<Paragraph> makeParagraphs(const std::vector<TranscriptWord>& words,
                                      std::string_view locale) {
    const bool unspaced = isUnspaced(locale);
    std::vector<Paragraph> paragraphs;
    std::size_t first = 0;
    // Takes the index of the paragraph's last word, inclusive, and opens the next paragraph right
    // after it.
    auto close = [&](std::size_t last) {
        paragraphs.push_back(
            {words[first].start, words[last].end,
             capitalizeFirstCharacter(
                 joinRange(words.begin() + static_cast<std::ptrdiff_t>(first),
                           words.begin() + static_cast<std::ptrdiff_t>(last) + 1, unspaced))});
        first = last + 1;
    };
    // Written as `i + 1 < size` because `size - 1` would wrap around for an empty list. The last
    // word has no following pause to measure, so it is left to the close after the loop.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const double gap = words[i + 1].start - words[i].end;
        const std::size_t count = i - first + 1;
        const bool ends = endsSentence(words[i].text);
        // With a pause of 1.3 s, "done." closes the paragraph but "and" does not, as it needs 2.5
        // s. From the 70th word on, the first sentence end closes whatever the pause. Overlapping
        // words give a negative gap, so then the count alone decides.
        if (ends ? (gap >= 1.2 || count >= 70) : (gap >= 2.5 || count >= 140)) close(i);
    }
    // False just for an empty list: the loop never closes at the last word, so otherwise at least
    // that word is still open.
    if (first < words.size()) close(words.size() - 1);
    return paragraphs;
}

std::string makeReadableText(const std::vector<Paragraph>& paragraphs, bool showTimes) {
    // Decided once from the last paragraph so that the stamps share one shape: if the text ends at
    // 3700 s, a paragraph starting at 5 s is stamped "0:00:05" rather than "00:05".
    const bool hours = !paragraphs.empty() && paragraphs.back().end >= 3600;
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += "\n\n";
        if (showTimes) {
            out += '[';
            out += makeStamp(hours, paragraphs[i].start);
            out += "] ";
        }
        out += paragraphs[i].text;
    }
    return out;
}

std::string makeStamp(bool showHours, double seconds) {
    // The cast drops the fraction instead of rounding, so 59.9 gives "00:59"; 3725 gives
    // "1:02:05".
    const auto whole = static_cast<std::int64_t>(usableSeconds(seconds));
    if (showHours || whole >= 3600)
        return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

// The limits are tested before a word is added, so a cue outgrows them only when it is a single
// word that is too long by itself; words are never split.
std::vector<Cue> makeCues(const std::vector<TranscriptWord>& words, std::string_view locale,
                          int characterLimit, double durationLimit) {
    const bool unspaced = isUnspaced(locale);
    const std::int64_t separator = unspaced ? 0 : 1;
    std::vector<Cue> cues;
    std::size_t first = 0, held = 0;  // the open cue: `held` words from `first`
    std::int64_t characters = 0;
    auto close = [&] {
        // Makes closing twice harmless, which the last call relies on when the final word has
        // already closed its cue, or when there are no words.
        if (held == 0) return;
        const auto begin = words.begin() + static_cast<std::ptrdiff_t>(first);
        cues.push_back({words[first].start, words[first + held - 1].end,
                        joinRange(begin, begin + static_cast<std::ptrdiff_t>(held), unspaced)});
        held = 0;
        characters = 0;
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TranscriptWord& word = words[i];
        const CharacterShape shape = measureCharacters(word.text);
        const auto count = static_cast<std::int64_t>(shape.count);
        if (held > 0) {
            // The count includes the space that joining will add. With a limit of 84 and 80
            // characters held, a word of 3 fits (80 + 1 + 3 = 84) and a word of 4 does not, though
            // it would in an unspaced locale.
            if (characters + separator + count > characterLimit) {
                close();
            } else if (word.end - words[first].start > durationLimit) {
                close();
            }
        }
        // Also reached right after a close above, so the word that did not fit opens the next cue.
        if (held == 0) {
            first = i;
            characters = count;
        } else {
            characters += separator + count;
        }
        ++held;
        // The last word counts as having no pause after it; the close after the loop takes care of
        // its cue.
        const double gap = i + 1 < words.size() ? words[i + 1].start - word.end : 0;
        if (endsSentence(word.text, shape) || gap >= 0.8) close();
    }
    close();
    // Gives short cues up to one second on screen without running into the next. A cue from 10.0
    // to 10.3 ends at 11.0 if the next starts at 12.0, but at 10.6 if the next starts then. The
    // outer max means an end is never moved earlier, even where cues already overlap.
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const double limit =
            i + 1 < cues.size() ? cues[i + 1].start : std::numeric_limits<double>::infinity();
        cues[i].end = std::max(cues[i].end, std::min(limit, cues[i].start + 1.0));
    }
    return cues;
}

std::string wrapCueText(std::string_view text, int lineLength) {
    std::string out(text);
    // A negative length is raised to 0 first, as the conversion to an unsigned type would turn it
    // into a huge one. The line feed replaces the space, so the text keeps its size; without a
    // suitable space it stays on one line.
    if (const std::optional<std::size_t> space =
            findMiddleSpace(text, static_cast<std::size_t>(std::max(lineLength, 0))))
        out[*space] = '\n';
    return out;
}

namespace {

// At least `width` digits, zero-padded.
void appendNumber(std::string& out, std::int64_t value, int width) {
    // Room for any 64-bit value with its sign, at most 20 characters. to_chars writes no
    // terminator, so the length comes from the returned pointer.
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length) out += '0';
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void appendTimecode(std::string& out, std::string_view separator, double seconds) {
    // Rounds to whole milliseconds before splitting, so that a carry reaches every field: 59.9996
    // becomes 60000 ms and "00:01:00,000", where rounding the fraction alone could give 1000 ms.
    const auto m = static_cast<std::int64_t>(std::round(usableSeconds(seconds) * 1000));
    const std::int64_t hours = m / 3'600'000;
    appendNumber(out, hours, 2);
    out += ':';
    // Each field is the total in its unit less what the larger unit holds. For 3725500 ms: 1 hour,
    // 62 - 60 = 2 minutes, 3725 - 3720 = 5 seconds and 500 ms.
    appendNumber(out, m / 60'000 - 60 * hours, 2);
    out += ':';
    appendNumber(out, m / 1000 - 60 * (m / 60'000), 2);
    out += separator;
    appendNumber(out, m % 1000, 3);
}

// One block of a subtitle file: "start --> end", the wrapped text, and a line feed.
void appendBlock(std::string& out, const Cue& cue, std::string_view separator) {
    appendTimecode(out, separator, cue.start);
    out += " --> ";
    appendTimecode(out, separator, cue.end);
    out += '\n';
    // The space is found as an offset in the cue's own text, so it is shifted by where that text
    // begins in `out`. Breaking the line in place leaves the cue unchanged and avoids the copy
    // wrapCueText makes.
    const std::size_t at = out.size();
    out += cue.text;
    if (const std::optional<std::size_t> space = findMiddleSpace(cue.text, cueLineLength))
        out[at + *space] = '\n';
    out += '\n';
}

std::size_t estimatedSize(const std::vector<Cue>& cues) {
    std::size_t size = 16;
    // The 40 bytes cover two usual timecodes, the arrow, the line feeds and a cue number. A low
    // estimate costs another allocation, nothing more.
    for (const Cue& cue : cues) size += cue.text.size() + 40;
    return size;
}

// A JSON string: quotes, backslashes and control characters escaped, "/" and every other
// character as it is. False for text that is not well-formed UTF-8.
bool appendJsonString(std::string& out, std::string_view text) {
    // On failure `out` is left with a partly written string, so the caller must discard it.
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const auto [c, length] = decodeUtf8At(text, at);
            // U+FFFD is accepted only where the text really holds its bytes EF BF BD; otherwise it
            // stands for a decoding failure. The other tests refuse characters written in more
            // bytes than they need, such as "/" as C0 AF, values past U+10FFFF and surrogates.
            const bool wellFormed = !(c == 0xFFFD && text.substr(at, 3) != "\xEF\xBF\xBD") &&
                                    !(length == 2 && c < 0x80) && !(length == 3 && c < 0x800) &&
                                    !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                                    !(c >= 0xD800 && c <= 0xDFFF);
            if (!wellFormed) return false;
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 15];
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++at;
    }
    out += '"';
    return true;
}

// A JSON number as the model's coder writes it: integral values without a fraction, others
// in their shortest exact form. False for values that are not finite.
bool appendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) return false;
    // Below this bound the conversion to a 64-bit integer is defined and exact. So 12.0 is written
    // "12" and -0.0 becomes "0", while 0.1 and 1e300 take the floating-point form.
    constexpr double exactIntegers = 9007199254740992.0;  // 2^53
    char digits[32];
    const char* end =
        value == std::trunc(value) && std::fabs(value) < exactIntegers
            ? std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr
            : std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
    return true;
}

}  // namespace

std::string makeTimecode(std::string_view separator, double seconds) {
    std::string out;
    appendTimecode(out, separator, seconds);
    return out;
}

std::string makeSRT(const std::vector<Cue>& cues) {
    std::string out;
    out.reserve(estimatedSize(cues));
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // A block already ends with a line feed, so this one makes the blank line between cues and
        // leaves none after the last.
        if (i > 0) out += '\n';
        // SubRip numbers its cues from 1.
        appendNumber(out, static_cast<std::int64_t>(i + 1), 1);
        out += '\n';
        // SubRip puts a comma before the milliseconds, WebVTT a full stop; otherwise the two share
        // the same block.
        appendBlock(out, cues[i], ",");
    }
    return out;
}

std::string makeWebVTT(const std::vector<Cue>& cues) {
    std::string out = "WEBVTT\n\n";
    out.reserve(estimatedSize(cues));
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i > 0) out += '\n';
        appendBlock(out, cues[i], ".");
    }
    return out;
}

std::optional<std::string> makeJSON(const Transcript& transcript) {
    // Written directly, members in name order, indented by two spaces as the model's pretty
    // printer does; a generic document tree costs twenty times as much for a long transcript.
    std::string out;
    std::size_t size = 64 + transcript.locale.size();
    for (const TranscriptWord& word : transcript.words) size += word.text.size() + 96;
    out.reserve(size);
    out += "{\n  \"duration\": ";
    // NaN and infinities have no JSON form, so one bad time or text gives up the whole document
    // rather than returning part of it.
    if (!appendJsonNumber(out, transcript.duration)) return std::nullopt;
    out += ",\n  \"locale\": ";
    if (!appendJsonString(out, transcript.locale)) return std::nullopt;
    out += ",\n  \"words\": [";
    for (std::size_t i = 0; i < transcript.words.size(); ++i) {
        const TranscriptWord& word = transcript.words[i];
        // The comma goes before each word but the first, so none trails the last one.
        out += i == 0 ? "\n    {\n      \"end\": " : ",\n    {\n      \"end\": ";
        if (!appendJsonNumber(out, word.end)) return std::nullopt;
        out += ",\n      \"start\": ";
        if (!appendJsonNumber(out, word.start)) return std::nullopt;
        out += ",\n      \"text\": ";
        if (!appendJsonString(out, word.text)) return std::nullopt;
        out += "\n    }";
    }
    // An empty list closes on the line that opened it, as "[]".
    out += transcript.words.empty() ? "]\n}" : "\n  ]\n}";
    return out;
}

std::string formatTranscript(const Transcript& transcript, std::string_view format) {
    if (format == "srt" || format == "vtt") {
        const std::vector<Cue> cues =
            makeCues(transcript.words, transcript.locale, cueCharacterLimit, cueDurationLimit);
        return format == "srt" ? makeSRT(cues) : makeWebVTT(cues);
    }
    // A transcript that cannot be encoded comes out as an empty object here; call makeJSON
    // directly to tell that case apart.
    if (format == "json") return makeJSON(transcript).value_or("{}");
    return makeReadableText(makeParagraphs(transcript.words, transcript.locale), format == "timed");
}

}  // namespace pelmora::TranscriptText
