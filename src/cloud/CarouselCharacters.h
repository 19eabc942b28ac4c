#pragma once
// Character classes and small text operations of the carousel writer, on UTF-16 text counted in
// Unicode scalar values ("characters" below). White space is a tab or a space separator; line
// breaks are U+000A to U+000D, U+0085, U+2028 and U+2029.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::carousel {

bool isWhitespace(char32_t c);
bool isWhitespaceOrLineBreak(char32_t c);
bool isLetter(char32_t c);
// Any Unicode number character (decimal digits, letter numbers, other numbers).
bool isNumber(char32_t c);
bool isUppercaseLetter(char32_t c);
bool isLowercaseLetter(char32_t c);

// The first and last characters, U+FFFF for none.
char32_t firstCharacter(std::u16string_view s);
char32_t lastCharacter(std::u16string_view s);
std::size_t countCharacters(std::u16string_view s);
// The first `n` characters.
std::u16string_view prefixCharacters(std::u16string_view s, std::size_t n);

std::u16string_view trimWhitespace(std::u16string_view s);
std::u16string_view trimWhitespaceAndLineBreaks(std::u16string_view s);

// Pieces between `separator`s; empty pieces dropped when `dropEmpty`.
std::vector<std::u16string_view> split(std::u16string_view s, char16_t separator, bool dropEmpty);
// Pieces between runs of white space and line breaks, none empty.
std::vector<std::u16string_view> splitAtWhitespace(std::u16string_view s);
std::u16string join(const std::vector<std::u16string_view>& pieces, std::u16string_view glue);

// Full case mappings in the root locale ("ß" upper-cases to "SS").
std::u16string lowercased(std::u16string_view s);
std::u16string uppercased(std::u16string_view s);
// Equal under full case folding.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);

// Every occurrence of `from` replaced by `to`.
std::u16string replacing(std::u16string_view s, std::u16string_view from, std::u16string_view to);

}  // namespace pelmora::carousel
