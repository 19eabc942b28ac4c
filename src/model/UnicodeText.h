#pragma once
// Small Unicode helpers over UTF-8 text, shared wherever user text is trimmed or split.

#include <cstddef>
#include <string_view>
#include <utility>

namespace pelmora {

// The scalar encoded at `at` and its length in bytes; a malformed or cut-off sequence reads
// as U+FFFD of one byte.
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view text, std::size_t at);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Tab and the Unicode space separators (Zs); line breaks are not blanks.
bool isBlank(char32_t c);
// White space and line breaks: the separators (Zs, Zl, Zp), tab to carriage return, next line.
bool isWhitespaceOrNewline(char32_t c);

// The text without leading and trailing blanks.
std::string_view trimBlanks(std::string_view text);
// The text without leading and trailing white space and line breaks.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

}  // namespace pelmora
