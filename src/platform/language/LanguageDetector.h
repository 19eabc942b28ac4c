#pragma once
// The dominant language of a text, by CLD2 (Compact Language Detector 2). Stateless and
// thread-safe: each call is independent.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The text's language as a BCP-47 identifier ("en", "he", "zh", "zh-Hant"); none when CLD2
// finds no language. Ill-formed UTF-8 ends the text where it starts.
std::optional<std::string> detectDominantLanguage(std::string_view text);

}  // namespace pelmora
