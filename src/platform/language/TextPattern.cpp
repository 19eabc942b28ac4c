/*
 * Wraps one compiled ICU expression whose handle also holds the current text and match position,
 * which is why each search sets the text first. findAll() and findFrom() read the spans of each
 * match through current() before the next search moves on. replaceAll() builds its output from the
 * spans findAll() returns.
 */
#include "platform/language/TextPattern.h"

#include <stdexcept>

#include <unicode/uregex.h>
#include <unicode/ustring.h>

namespace pelmora {

TextPattern::TextPattern(std::u16string_view pattern, Options options, std::int32_t stepLimit)
    : stepLimit_(stepLimit) {
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.dotMatchesLineBreaks) flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    regex_ =
        uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), flags, &where, &status);
    if (U_FAILURE(status)) {
        // The destructor doesn't run when a constructor throws, so a handle has to be released
        // here.
        if (regex_) uregex_close(regex_);
        throw std::invalid_argument(std::string("Unreadable pattern: ") + u_errorName(status));
    }
}

TextPattern::~TextPattern() {
    uregex_close(regex_);
}

// Valid only right after a successful find. ICU reports -1 for both ends of a group that took no
// part, which is what Span::found() tests.
TextPattern::Match TextPattern::current(std::int32_t groupCount) {
    UErrorCode status = U_ZERO_ERROR;
    Match m;
    m.whole = {uregex_start(regex_, 0, &status), uregex_end(regex_, 0, &status)};
    m.groups.reserve(static_cast<std::size_t>(groupCount));
    for (std::int32_t g = 1; g <= groupCount; ++g)
        m.groups.push_back({uregex_start(regex_, g, &status), uregex_end(regex_, g, &status)});
    return m;
}

std::optional<std::vector<TextPattern::Match>> TextPattern::findAll(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Set again for every text: the steps taken count from here, over every search below.
    uregex_setTimeLimit(regex_, stepLimit_, &status);
    uregex_setText(regex_, text.data(), static_cast<int32_t>(text.size()), &status);
    const std::int32_t groups = uregex_groupCount(regex_, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // uregex_findNext returns false at the end of the text and on failure alike, so `status`
    // decides afterwards; on failure the matches collected so far are dropped.
    std::vector<Match> found;
    while (uregex_findNext(regex_, &status)) found.push_back(current(groups));
    uregex_setText(regex_, u"", 0, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return found;
}

std::optional<TextPattern::Match> TextPattern::findFrom(std::u16string_view text, std::int32_t from,
                                                        bool* timedOut) {
    if (timedOut) *timedOut = false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setTimeLimit(regex_, stepLimit_, &status);
    uregex_setText(regex_, text.data(), static_cast<int32_t>(text.size()), &status);
    const std::int32_t groups = uregex_groupCount(regex_, &status);
    // `from` equal to the length is still searched, since a pattern can match the empty string at
    // the end.
    if (U_FAILURE(status) || from > static_cast<std::int32_t>(text.size())) return std::nullopt;
    std::optional<Match> found;
    if (uregex_find(regex_, from, &status)) found = current(groups);
    if (U_FAILURE(status)) {
        if (timedOut) *timedOut = true;
        found.reset();
    }
    // ICU calls return at once on a failed status, so it is cleared to let the reset drop the
    // pointer to the caller's text.
    status = U_ZERO_ERROR;
    uregex_setText(regex_, u"", 0, &status);
    return found;
}

std::u16string TextPattern::replaceAll(std::u16string_view text, std::u16string_view replacement) {
    std::optional<std::vector<Match>> matches = findAll(text);
    if (!matches || matches->empty()) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    // `copied` is the end of the text already dealt with. For "ab-cd", a match of "(\w)-(\w)" over
    // 1 to 4 and the replacement "$2_$1", the output grows as "a", "c_b", "d".
    std::size_t copied = 0;
    for (const Match& m : *matches) {
        out.append(text.substr(copied, static_cast<std::size_t>(m.whole.start) - copied));
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            const char16_t c = replacement[i];
            if (c == u'$' && i + 1 < replacement.size() && replacement[i + 1] >= u'1' &&
                replacement[i + 1] <= u'9') {
                // Only one digit is taken, so "$12" is group 1 followed by "2". A group that
                // doesn't exist or took no part adds nothing.
                const std::size_t g = static_cast<std::size_t>(replacement[++i] - u'1');
                if (g < m.groups.size() && m.groups[g].found())
                    out.append(
                        text.substr(static_cast<std::size_t>(m.groups[g].start),
                                    static_cast<std::size_t>(m.groups[g].end - m.groups[g].start)));
            } else {
                out.push_back(c);
            }
        }
        copied = static_cast<std::size_t>(m.whole.end);
    }
    out.append(text.substr(copied));
    return out;
}

std::u16string toUtf16(std::string_view utf8) {
    // UTF-16 never needs more units than UTF-8 has bytes: "é" is two bytes and one unit. The
    // surplus is cut off below.
    std::u16string out(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    // Three bytes per unit is the worst case; a surrogate pair takes four bytes for its two units.
    std::string out(utf16.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace pelmora
