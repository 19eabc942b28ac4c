#pragma once
// The text forms of Photoshop data: UTF-16 code units and Mac OS Roman bytes to and from
// UTF-8.

#include <string>
#include <string_view>

#include "psd/PSDCursor.h"

namespace pelmora::PSDStrings {

// Ill-formed sequences (lone surrogates) become U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);
// Big-endian code units; a trailing odd byte is dropped.
std::string utf16BEToUtf8(PSDByteView bytes);
// Ill-formed UTF-8 becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// Appends one scalar as UTF-8 (a surrogate or an out-of-range value as U+FFFD).
void appendUtf8(std::string& out, char32_t scalar);
// UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Every byte has a character in Mac OS Roman.
std::string macRomanToUtf8(PSDByteView bytes);
// Characters Mac OS Roman lacks become `replacement`.
std::string utf8ToMacRoman(std::string_view text, char replacement = '?');

}  // namespace pelmora::PSDStrings
