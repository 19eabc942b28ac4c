/*
 * Turns an environment variable into a number, accepting it only when the whole text parses and
 * the range holds.
 */
#include "automation/ShotSizeOverride.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace pelmora::Shots {

std::optional<int> shotSizeOverride(const char* name, int least, int most) {
    const char* text = std::getenv(name);
    if (!text) return std::nullopt;
    int size = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, size);
    // For "640px" from_chars reads 640 and stops at "p" without an error, so only the comparison
    // with `end` turns it down; "" and "+640" give an error.
    if (error != std::errc() || stop != end || size < least || size > most) return std::nullopt;
    return size;
}

}  // namespace pelmora::Shots
