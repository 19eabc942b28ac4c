/*
 * Classifies, trims, splits, joins, replaces and case-maps UTF-16 text, with ICU supplying the
 * Unicode data. The character tests take one code point, and trimming and white-space splitting
 * decode surrogate pairs before asking them, so a pair isn't cut in two there. Trimming, prefixes
 * and splitting return views into the caller's text, which has to outlive them; joining, replacing
 * and case mapping build new strings. No state is kept between calls.
 */
#include "cloud/CarouselCharacters.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace pelmora::carousel {

bool isWhitespace(char32_t c) {
    // The tab is tested by itself because its general category is control, not space separator. A
    // no-break space does count, being a space separator.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrLineBreak(char32_t c) {
    if (isWhitespace(c)) return true;
    // These are control characters by category, so the category test below wouldn't find them.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isNumber(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isUppercaseLetter(char32_t c) {
    const auto u = static_cast<UChar32>(c);
    // The second half adds characters without the Uppercase property that are their own uppercase
    // and have a different lowercase. A digit maps to itself both ways and fails; the titlecase
    // letter U+01C5 fails too, as its uppercase is U+01C4.
    return u_isUUppercase(u) || (u_toupper(u) == u && u_tolower(u) != u);
}

bool isLowercaseLetter(char32_t c) {
    const auto u = static_cast<UChar32>(c);
    return u_isULowercase(u) || (u_tolower(u) == u && u_toupper(u) != u);
}

char32_t firstCharacter(std::u16string_view s) {
    // U+FFFF is a noncharacter, neither letter, number nor white space, so a caller can classify
    // the result for an empty text without a test of its own.
    if (s.empty()) return 0xFFFF;
    UChar32 c;
    std::size_t i = 0;
    U16_NEXT(s.data(), i, s.size(), c);
    return static_cast<char32_t>(c);
}

char32_t lastCharacter(std::u16string_view s) {
    if (s.empty()) return 0xFFFF;
    UChar32 c;
    std::size_t i = s.size();
    U16_PREV(s.data(), 0, i, c);
    return static_cast<char32_t>(c);
}

std::size_t countCharacters(std::u16string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Counts every unit but a trail surrogate right after a lead. "a" and one emoji outside
        // the BMP are 3 units and 2 characters; an unpaired surrogate counts as one.
        if (!U16_IS_TRAIL(s[i]) || i == 0 || !U16_IS_LEAD(s[i - 1])) ++n;
    }
    return n;
}

std::u16string_view prefixCharacters(std::u16string_view s, std::size_t n) {
    std::size_t i = 0;
    // Stops at the end of the text, so an `n` larger than the count gives the whole text.
    for (std::size_t k = 0; k < n && i < s.size(); ++k) U16_FWD_1(s.data(), i, s.size());
    return s.substr(0, i);
}

namespace {

// Cuts characters off both ends while `drop` is true for them and leaves inner ones alone. The
// result still points into `s`, which trimSiteName16 needs to work out offsets.
template <class Keep>
std::u16string_view trim(std::u16string_view s, Keep drop) {
    std::size_t from = 0;
    while (from < s.size()) {
        std::size_t next = from;
        UChar32 c;
        U16_NEXT(s.data(), next, s.size(), c);
        if (!drop(static_cast<char32_t>(c))) break;
        from = next;
    }
    std::size_t to = s.size();
    // `from` is the lower bound: in a text of nothing but dropped characters it has reached the
    // end, this loop doesn't run, and the result is empty.
    while (to > from) {
        std::size_t before = to;
        UChar32 c;
        U16_PREV(s.data(), from, before, c);
        if (!drop(static_cast<char32_t>(c))) break;
        to = before;
    }
    return s.substr(from, to - from);
}

}  // namespace

std::u16string_view trimWhitespace(std::u16string_view s) {
    return trim(s, isWhitespace);
}

std::u16string_view trimWhitespaceAndLineBreaks(std::u16string_view s) {
    return trim(s, isWhitespaceOrLineBreak);
}

// "a,,b" gives "a", "" and "b", or "a" and "b" with `dropEmpty`. An empty text gives one empty
// piece, or none with `dropEmpty`.
std::vector<std::u16string_view> split(std::u16string_view s, char16_t separator, bool dropEmpty) {
    std::vector<std::u16string_view> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(separator, from);
        const std::u16string_view piece =
            s.substr(from, at == std::u16string_view::npos ? std::u16string_view::npos : at - from);
        if (!dropEmpty || !piece.empty()) pieces.push_back(piece);
        if (at == std::u16string_view::npos) break;
        from = at + 1;
    }
    return pieces;
}

std::vector<std::u16string_view> splitAtWhitespace(std::u16string_view s) {
    std::vector<std::u16string_view> pieces;
    std::size_t i = 0;
    // Where the current word began, or npos between words.
    std::size_t start = std::u16string_view::npos;
    while (i < s.size()) {
        const std::size_t at = i;
        UChar32 c;
        U16_NEXT(s.data(), i, s.size(), c);
        if (isWhitespaceOrLineBreak(static_cast<char32_t>(c))) {
            if (start != std::u16string_view::npos) pieces.push_back(s.substr(start, at - start));
            start = std::u16string_view::npos;
        } else if (start == std::u16string_view::npos) {
            start = at;
        }
    }
    // A word that runs to the end of the text has no white space after it to close it in the loop.
    if (start != std::u16string_view::npos) pieces.push_back(s.substr(start));
    return pieces;
}

std::u16string join(const std::vector<std::u16string_view>& pieces, std::u16string_view glue) {
    std::u16string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += glue;
        out += pieces[i];
    }
    return out;
}

namespace {

icu::UnicodeString unicode(std::u16string_view s) {
    return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

// Built with the length because ICU's buffer needn't end in a NUL.
std::u16string plain(const icu::UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

}  // namespace

std::u16string lowercased(std::u16string_view s) {
    // The root locale keeps the result the same for every user: Turkish rules would lower "I" to a
    // dotless letter.
    return plain(unicode(s).toLower(icu::Locale::getRoot()));
}

std::u16string uppercased(std::u16string_view s) {
    return plain(unicode(s).toUpper(icu::Locale::getRoot()));
}

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::u16string replacing(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
    std::u16string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = s.find(from, at);
        if (found == std::u16string_view::npos) break;
        out.append(s.substr(at, found - at));
        out.append(to);
        // Goes on after the match in the source, so a `from` inside `to` isn't replaced again.
        // `from` must hold at least one unit, since the loop moves on by its length.
        at = found + from.size();
    }
    // Still 0 means nothing was found.
    if (at == 0) return std::u16string(s);
    out.append(s.substr(at));
    return out;
}

}  // namespace pelmora::carousel
