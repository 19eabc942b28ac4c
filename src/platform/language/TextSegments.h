#pragma once
// Word starts and character classes of UTF-8 text through ICU. Pure functions, any thread.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

// The byte offset where each word of the text starts, in order, by ICU's word break rules
// (dictionaries for Japanese, Chinese and Thai). Runs of spaces and punctuation are not words.
std::vector<std::size_t> wordStarts(std::string_view text);

// The words of the text as (byte offset, byte length), in order, by the same rules.
std::vector<std::pair<std::size_t, std::size_t>> wordRanges(std::string_view text);

// Whether the scalar is punctuation or a symbol (Unicode general categories P* and S*).
bool isPunctuationOrSymbol(char32_t c);

}  // namespace pelmora
