#pragma once
// A number with its noun, as every message writes a count: the singular for exactly one, the
// plural for any other count, zero included ("1 shot", "0 shots", "3 shots"). The plural is
// the noun with "s" unless given ("1 match", "2 matches").

#include <string>
#include <string_view>

namespace pelmora {

inline std::string countedNoun(long long count, std::string_view singular,
                               std::string_view plural = {}) {
    std::string text = std::to_string(count);
    text += ' ';
    if (count == 1 || count == -1) {
        text += singular;
    } else if (!plural.empty()) {
        text += plural;
    } else {
        text += singular;
        text += 's';
    }
    return text;
}

// The noun alone, for a count written elsewhere in the sentence ("video" or "videos").
inline std::string nounForCount(long long count, std::string_view singular,
                                std::string_view plural = {}) {
    if (count == 1 || count == -1) return std::string(singular);
    if (!plural.empty()) return std::string(plural);
    return std::string(singular) + "s";
}

}  // namespace pelmora
