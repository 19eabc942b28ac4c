#pragma once
// User-perceived characters (grapheme clusters) of UTF-8 text. Plain ASCII takes a fast path;
// anything else goes through ICU's character break rules.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// How many characters the text holds and where its last one starts (a byte offset; 0 for
// empty text).
struct CharacterShape {
    std::size_t count = 0;
    std::size_t lastStart = 0;
};

CharacterShape measureCharacters(std::string_view text);

inline std::size_t countCharacters(std::string_view text) {
    return measureCharacters(text).count;
}

// The byte offset where each character starts, in order.
std::vector<std::size_t> characterStarts(std::string_view text);

// Where a text longer than `lineLength` characters breaks into two lines: the byte offset of
// the space character nearest its middle character (the earlier one on a tie); none for a
// text that fits or has no space.
std::optional<std::size_t> findMiddleSpace(std::string_view text, std::size_t lineLength);

// The text with its first character replaced by its upper-case form when that character is a
// lower-case letter (full case mapping: "ß" becomes "SS"); otherwise unchanged.
std::string capitalizeFirstCharacter(std::string_view text);

}  // namespace pelmora
