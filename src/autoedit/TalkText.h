#pragma once
// The Unicode steps the talk editor's word rules share, through ICU and never the user's
// locale: root lower-casing, diacritic folding, letter and number classes. Pure, any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::TalkEditor {

// Lower-cased with the root locale's full case mapping.
std::string lowerCase(std::string_view text);
// Upper-cased with the root locale's full case mapping.
std::string upperCase(std::string_view text);
// Without the punctuation characters (general category P) at either end, but those listed in
// `kept`.
std::string trimPunctuation(std::string_view text, std::u32string_view kept = {});
// Decomposed (NFD), every combining mark removed, recomposed (NFC); case and width untouched.
std::string foldDiacritics(std::string_view text);
// Only the characters whose general category is a letter or a number.
std::string keepLettersAndNumbers(std::string_view text);
// Not empty, and every character a number (general category N).
bool isAllNumeric(std::string_view text);
// Some character is a number (general category N).
bool hasNumeric(std::string_view text);
// The number of Unicode scalars.
std::size_t countCharacters(std::string_view text);
// The first character is upper case (the Unicode Uppercase property).
bool startsUpperCase(std::string_view text);

}  // namespace pelmora::TalkEditor
