/*
 * Turns UTF-8 text into folded, trimmed or classified forms for word comparison. Case mapping,
 * trimming and diacritic folding go through an ICU UTF-16 string and back, while the filters,
 * tests and counts walk the UTF-8 directly through one scalar visitor. The functions are
 * independent and keep no state between calls, so callers choose the order in which to chain them.
 */
#include "autoedit/TalkText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace pelmora::TalkEditor {

namespace {

// Ill-formed bytes become U+FFFD here too, in line with forEachScalar. ICU lengths are 32-bit,
// hence the cast.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Calls `visit` with each scalar of UTF-8 text (ill-formed bytes as U+FFFD) until it says stop.
template <class Visit>
void forEachScalar(std::string_view text, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // The macro advances `i` itself, by the whole sequence it read, so the loop has no step of
        // its own.
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        if (!visit(c)) return;
    }
}

bool isLetterOrNumber(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isNumber(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

}  // namespace

std::string lowerCase(std::string_view text) {
    icu::UnicodeString u = toUnicode(text);
    u.toLower(icu::Locale::getRoot());
    return toUTF8(u);
}

// Full mapping can lengthen the text: "ß" becomes "SS".
std::string upperCase(std::string_view text) {
    icu::UnicodeString u = toUnicode(text);
    u.toUpper(icu::Locale::getRoot());
    return toUTF8(u);
}

// Stops at the first character on each side that is not punctuation or is listed in `kept`, so
// inner marks survive: "«l'été»," gives "l'été". Spaces and symbols such as "$" are not category P
// and also stop it.
std::string trimPunctuation(std::string_view text, std::u32string_view kept) {
    const icu::UnicodeString u = toUnicode(text);
    const auto trimmed = [&](UChar32 c) {
        return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0 &&
               kept.find(static_cast<char32_t>(c)) == std::u32string_view::npos;
    };
    int32_t begin = 0;
    int32_t end = u.length();
    while (begin < end && trimmed(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
    // Text made up only of punctuation has already brought `begin` to `end`, so this loop is
    // skipped and the result is empty.
    while (end > begin) {
        const int32_t previous = u.moveIndex32(end, -1);
        if (!trimmed(u.char32At(previous))) break;
        end = previous;
    }
    return toUTF8(u.tempSubStringBetween(begin, end));
}

// Decomposing first splits "é" into "e" and a combining accent, which can then be dropped. Letters
// without a decomposition, such as "ø" and "œ", stay as they are. If ICU fails before the marks
// are removed, the text comes back unchanged.
std::string foldDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfd || !nfc) return std::string(text);
    const icu::UnicodeString decomposed = nfd->normalize(toUnicode(text), status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) bare.append(c);
        // A scalar outside the basic plane takes two UTF-16 units, so the step depends on the
        // character.
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    return U_SUCCESS(status) ? toUTF8(composed) : toUTF8(bare);
}

std::string keepLettersAndNumbers(std::string_view text) {
    icu::UnicodeString kept;
    forEachScalar(text, [&](UChar32 c) {
        if (isLetterOrNumber(c)) kept.append(c);
        return true;
    });
    return toUTF8(kept);
}

bool isAllNumeric(std::string_view text) {
    // This starting value decides the result for empty text only; otherwise the visitor overwrites
    // it and stops at the first non-number.
    bool all = !text.empty();
    forEachScalar(text, [&](UChar32 c) {
        all = isNumber(c);
        return all;
    });
    return all;
}

bool hasNumeric(std::string_view text) {
    bool found = false;
    forEachScalar(text, [&](UChar32 c) {
        found = isNumber(c);
        return !found;
    });
    return found;
}

// A letter followed by a separate combining mark counts as two, so the result depends on whether
// the text is composed.
std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    forEachScalar(text, [&](UChar32) {
        ++count;
        return true;
    });
    return count;
}

bool startsUpperCase(std::string_view text) {
    bool upper = false;
    forEachScalar(text, [&](UChar32 c) {
        upper = u_isUUppercase(c);
        // Stops after the first scalar. Empty text, or text that opens with a quotation mark,
        // gives false.
        return false;
    });
    return upper;
}

}  // namespace pelmora::TalkEditor
