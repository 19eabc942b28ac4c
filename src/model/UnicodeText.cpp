/*
 * Decodes UTF-8 by hand, sorts scalars into blanks and line breaks, and trims text with those two
 * tests. Both trimmers share one template that takes scalars off the front, then off the back, for
 * as long as a predicate accepts them. The result is a view into the caller's text, so that text
 * must outlive it.
 */
#include "model/UnicodeText.h"

namespace pelmora {

// The byte at `at` is read before any check, so `at` must be less than the size of the text.
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view s, std::size_t at) {
    auto b = static_cast<unsigned char>(s[at]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > s.size()) return {0xFFFD, 1};
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        auto cont = static_cast<unsigned char>(s[at + i]);
        if ((cont >> 6) != 2) return {0xFFFD, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    return {c, n};
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence needs extra + 1 bytes, so one cut off by the end of the text fails here,
        // before its bytes are read.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by the number of continuation bytes. C0 80 decodes to 0, which is below 0x80,
        // and is refused as overlong.
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool isBlank(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isWhitespaceOrNewline(char32_t c) {
    return isBlank(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {
template <class Pred>
std::string_view trimWhere(std::string_view s, Pred drop) {
    while (!s.empty()) {
        auto [c, n] = decodeUtf8At(s, 0);
        if (!drop(c)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Step back to the first byte of the last scalar.
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 &&
               (static_cast<unsigned char>(s[start]) >> 6) == 2)
            --start;
        auto [c, n] = decodeUtf8At(s, start);
        // The scalar must end exactly at the end of the text. In "a" followed by a stray 0x80 the
        // step back lands on "a", whose one byte falls short, and trimming stops.
        if (start + n != s.size() || !drop(c)) break;
        s.remove_suffix(n);
    }
    return s;
}
}  // namespace

std::string_view trimBlanks(std::string_view s) {
    return trimWhere(s, isBlank);
}

std::string_view trimWhitespaceAndNewlines(std::string_view s) {
    return trimWhere(s, isWhitespaceOrNewline);
}

}  // namespace pelmora
