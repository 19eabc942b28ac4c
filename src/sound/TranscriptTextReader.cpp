// Reading SubRip and WebVTT files. A linear scan throughout: pattern engines that recurse per
// character run out of stack on the very long lines a damaged file can hold.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <unicode/uchar.h>

#include "model/UnicodeText.h"
#include "sound/Graphemes.h"
#include "sound/TranscriptText.h"

namespace pelmora::TranscriptText {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string_view trimSpacesAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Removes byte order marks until none is left: taking one out can join the bytes around it
// into another (EF BB, a mark, BF). One pass that takes a mark off the end of what is kept as
// soon as it forms there gives the same as repeated passes, in linear time.
std::string withoutMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (out.size() >= byteOrderMark.size() && out.ends_with(byteOrderMark))
            out.resize(out.size() - byteOrderMark.size());
    }
    return out;
}

// Without byte order marks, with every line ending as one line feed.
std::string normalizeLineEnds(std::string_view file) {
    const std::string marksGone = withoutMarks(file);
    std::string out;
    out.reserve(marksGone.size());
    for (std::size_t i = 0; i < marksGone.size(); ++i) {
        if (marksGone[i] != '\r') {
            out += marksGone[i];
        } else {
            out += '\n';
            if (i + 1 < marksGone.size() && marksGone[i + 1] == '\n') ++i;
        }
    }
    return out;
}

// Every character a number (decimal digits, other digits, numerals, fractions, ...).
bool isAllNumbers(std::string_view text) {
    if (text.empty()) return false;
    const std::vector<std::size_t> starts = characterStarts(text);
    for (std::size_t start : starts) {
        // A character counts by its first scalar, as marks that follow belong to it.
        const char32_t c = decodeUtf8At(text, start).first;
        if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_NONE)
            return false;
    }
    return true;
}

// Removes every run that starts with `open`, ends with `close` and holds neither in between.
std::string removeDelimited(std::string_view text, char open, char close) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find(open, at);
        if (start == std::string_view::npos) break;
        out.append(text.substr(at, start - at));
        const char both[] = {open, close, '\0'};
        const std::size_t stop = text.find_first_of(both, start + 1);
        if (stop != std::string_view::npos && text[stop] == close) {
            at = stop + 1;
        } else {
            // No match from here; nothing before the next opener can start one either.
            const std::size_t next = stop == std::string_view::npos ? text.size() : stop;
            out.append(text.substr(start, next - start));
            at = next;
        }
    }
    if (at < text.size()) out.append(text.substr(at));
    return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; at != std::string::npos; at = text.find(from, done)) {
        out.append(text, done, at - done);
        out.append(to);
        done = at + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

}  // namespace

std::optional<double> parseTime(std::string_view text) {
    text = trimSpacesAndTabs(text);
    std::array<double, 3> parts{};
    std::size_t count = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t colon = text.find(':', at);
        const std::string_view part = text.substr(at, colon - at);
        if (count == parts.size() || part.empty()) return std::nullopt;
        for (char c : part)
            if (!((c >= '0' && c <= '9') || c == '.' || c == ',')) return std::nullopt;
        std::string decimal(part);
        std::replace(decimal.begin(), decimal.end(), ',', '.');
        double value = 0;
        const auto [end, error] =
            std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
        if (error != std::errc() || end != decimal.data() + decimal.size()) return std::nullopt;
        parts[count++] = value;
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    if (count < 2) return std::nullopt;
    double seconds = 0;
    for (std::size_t i = 0; i < count; ++i) seconds = seconds * 60 + parts[i];
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

std::optional<std::pair<double, double>> parseTimeLine(std::string_view line) {
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos || line.find("-->", arrow + 3) != std::string_view::npos)
        return std::nullopt;
    const std::optional<double> start = parseTime(line.substr(0, arrow));
    if (!start) return std::nullopt;
    // The end is the first word after the arrow; cue settings may follow it.
    const std::string_view rest = line.substr(arrow + 3);
    std::size_t first = 0;
    while (first < rest.size()) {
        const auto [c, n] = decodeUtf8At(rest, first);
        if (!isWhitespaceOrNewline(c)) break;
        first += n;
    }
    if (first == rest.size()) return std::nullopt;
    std::size_t last = first;
    while (last < rest.size()) {
        const auto [c, n] = decodeUtf8At(rest, last);
        if (isWhitespaceOrNewline(c)) break;
        last += n;
    }
    const std::optional<double> end = parseTime(rest.substr(first, last - first));
    if (!end) return std::nullopt;
    return std::pair{*start, *end};
}

std::string cleanCueText(std::string_view text) {
    // Taking out markup or an entity can join the bytes around it into a byte order mark,
    // which the reader removes wherever it stands: gone here too, so that a cue written back
    // reads the same.
    std::string cleaned = withoutMarks(removeDelimited(removeDelimited(text, '<', '>'), '{', '}'));
    replaceAll(cleaned, "&lt;", "<");
    replaceAll(cleaned, "&gt;", ">");
    replaceAll(cleaned, "&nbsp;", "\u00A0");
    replaceAll(cleaned, "&lrm;", "");
    replaceAll(cleaned, "&rlm;", "");
    replaceAll(cleaned, "&amp;", "&");
    if (cleaned.find(byteOrderMark) != std::string::npos) cleaned = withoutMarks(cleaned);
    std::string out;
    out.reserve(cleaned.size());
    std::size_t at = 0;
    while (at < cleaned.size()) {
        const std::size_t start = cleaned.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        std::size_t stop = cleaned.find(' ', start);
        if (stop == std::string::npos) stop = cleaned.size();
        if (!out.empty()) out += ' ';
        out.append(cleaned, start, stop - start);
        at = stop;
    }
    return out;
}

std::vector<Cue> parseSubtitles(std::string_view file) {
    std::string normalized;
    if (file.find(byteOrderMark) != std::string_view::npos ||
        file.find('\r') != std::string_view::npos) {
        normalized = normalizeLineEnds(file);
        file = normalized;
    }
    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        const std::size_t feed = file.find('\n', at);
        lines.push_back(file.substr(at, feed - at));
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }

    std::vector<Cue> cues;
    std::string joined;
    for (std::size_t i = 0; i < lines.size();) {
        const std::optional<std::pair<double, double>> times = parseTimeLine(lines[i++]);
        if (!times) continue;
        joined.clear();
        while (i < lines.size()) {
            const std::string_view text = trimSpacesAndTabs(lines[i]);
            if (text.empty() || parseTimeLine(text)) break;
            // The number of the next cue, written without a blank line before it.
            if (i + 1 < lines.size() && isAllNumbers(text) && parseTimeLine(lines[i + 1])) break;
            if (!joined.empty()) joined += ' ';
            joined.append(text);
            ++i;
        }
        std::string cleaned = cleanCueText(joined);
        const auto [start, end] = *times;
        if (!cleaned.empty() && start >= 0 && start < end)
            cues.push_back({start, end, std::move(cleaned)});
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return cues;
}

}  // namespace pelmora::TranscriptText
