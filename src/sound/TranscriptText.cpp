#include "sound/TranscriptText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "model/Json.h"
#include "sound/Graphemes.h"
#include "sound/Transcriber.h"

namespace pelmora::TranscriptText {

namespace {

constexpr std::array<std::string_view, 9> marks = {".", "?", "!", "…", "。", "？", "！", "؟", "।"};

// Far beyond any media, and small enough that whole seconds and milliseconds fit in 64 bits
// (a word file can carry 1e300).
constexpr double longestTime = 1e12;

double usableSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return std::min(seconds, longestTime);
}

bool endsSentence(std::string_view text, const CharacterShape& shape) {
    if (shape.count == 0) return false;
    const std::string_view last = text.substr(shape.lastStart);
    return std::find(marks.begin(), marks.end(), last) != marks.end();
}

using WordIterator = std::vector<TranscriptWord>::const_iterator;

std::string joinRange(WordIterator first, WordIterator last, bool unspaced) {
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

std::vector<Paragraph> makeParagraphs(const std::vector<TranscriptWord>& words,
                                      std::string_view locale) {
    const bool unspaced = isUnspaced(locale);
    std::vector<Paragraph> paragraphs;
    std::size_t first = 0;
    auto close = [&](std::size_t last) {
        paragraphs.push_back(
            {words[first].start, words[last].end,
             capitalizeFirstCharacter(
                 joinRange(words.begin() + static_cast<std::ptrdiff_t>(first),
                           words.begin() + static_cast<std::ptrdiff_t>(last) + 1, unspaced))});
        first = last + 1;
    };
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const double gap = words[i + 1].start - words[i].end;
        const std::size_t count = i - first + 1;
        const bool ends = endsSentence(words[i].text);
        if (ends ? (gap >= 1.2 || count >= 70) : (gap >= 2.5 || count >= 140)) close(i);
    }
    if (first < words.size()) close(words.size() - 1);
    return paragraphs;
}

std::string makeReadableText(const std::vector<Paragraph>& paragraphs, bool showTimes) {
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
    const auto whole = static_cast<std::int64_t>(usableSeconds(seconds));
    if (showHours || whole >= 3600)
        return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

std::vector<Cue> makeCues(const std::vector<TranscriptWord>& words, std::string_view locale,
                          int characterLimit, double durationLimit) {
    const bool unspaced = isUnspaced(locale);
    const std::int64_t separator = unspaced ? 0 : 1;
    std::vector<Cue> cues;
    std::size_t first = 0, held = 0;  // the open cue: `held` words from `first`
    std::int64_t characters = 0;
    auto close = [&] {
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
            if (characters + separator + count > characterLimit) {
                close();
            } else if (word.end - words[first].start > durationLimit) {
                close();
            }
        }
        if (held == 0) {
            first = i;
            characters = count;
        } else {
            characters += separator + count;
        }
        ++held;
        const double gap = i + 1 < words.size() ? words[i + 1].start - word.end : 0;
        if (endsSentence(word.text, shape) || gap >= 0.8) close();
    }
    close();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const double limit =
            i + 1 < cues.size() ? cues[i + 1].start : std::numeric_limits<double>::infinity();
        cues[i].end = std::max(cues[i].end, std::min(limit, cues[i].start + 1.0));
    }
    return cues;
}

std::string wrapCueText(std::string_view text, int lineLength) {
    const std::vector<std::size_t> starts = characterStarts(text);
    if (static_cast<std::int64_t>(starts.size()) <= lineLength) return std::string(text);
    const auto half = static_cast<std::int64_t>(starts.size() / 2);
    std::optional<std::size_t> chosen;  // byte offset of the chosen space
    std::int64_t best = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        if (end - starts[k] != 1 || text[starts[k]] != ' ') continue;
        const std::int64_t distance = std::abs(static_cast<std::int64_t>(k) - half);
        if (!chosen || distance < best) {
            chosen = starts[k];
            best = distance;
        }
    }
    std::string out(text);
    if (chosen) out[*chosen] = '\n';
    return out;
}

namespace {

template <class Out>
void appendTimecode(Out& out, std::string_view separator, double seconds) {
    const auto m = static_cast<std::int64_t>(std::round(usableSeconds(seconds) * 1000));
    const std::int64_t hours = m / 3'600'000;
    fmt::format_to(std::back_inserter(out), "{:02}:{:02}:{:02}{}{:03}", hours,
                   m / 60'000 - 60 * hours, m / 1000 - 60 * (m / 60'000), separator, m % 1000);
}

// One block of a subtitle file: "start --> end", the wrapped text, and a line feed.
void appendBlock(std::string& out, const Cue& cue, std::string_view separator) {
    appendTimecode(out, separator, cue.start);
    out += " --> ";
    appendTimecode(out, separator, cue.end);
    out += '\n';
    out += wrapCueText(cue.text, cueLineLength);
    out += '\n';
}

}  // namespace

std::string makeTimecode(std::string_view separator, double seconds) {
    std::string out;
    appendTimecode(out, separator, seconds);
    return out;
}

std::string makeSRT(const std::vector<Cue>& cues) {
    std::string out;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i > 0) out += '\n';
        fmt::format_to(std::back_inserter(out), "{}\n", i + 1);
        appendBlock(out, cues[i], ",");
    }
    return out;
}

std::string makeWebVTT(const std::vector<Cue>& cues) {
    std::string out = "WEBVTT\n\n";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i > 0) out += '\n';
        appendBlock(out, cues[i], ".");
    }
    return out;
}

std::optional<std::string> makeJSON(const Transcript& transcript) {
    // nlohmann keeps members sorted by name and never escapes "/"; it refuses text that is not
    // UTF-8, and the coder refuses times that are not finite.
    try {
        return json::dumpPretty(json::encode(transcript));
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string formatTranscript(const Transcript& transcript, std::string_view format) {
    if (format == "srt" || format == "vtt") {
        const std::vector<Cue> cues =
            makeCues(transcript.words, transcript.locale, cueCharacterLimit, cueDurationLimit);
        return format == "srt" ? makeSRT(cues) : makeWebVTT(cues);
    }
    if (format == "json") return makeJSON(transcript).value_or("{}");
    return makeReadableText(makeParagraphs(transcript.words, transcript.locale), format == "timed");
}

}  // namespace pelmora::TranscriptText
