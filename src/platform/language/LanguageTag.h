#pragma once
// Language identifiers read through ICU: "en-US", "zh_TW" and "zh-Hant" as language, script and
// region subtags, and the English names of languages. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The parts of a language identifier, as ICU canonicalises them: the language in lower case
// (three-letter codes through ICU's aliases: "eng" gives "en"), the script in title case, the
// region in upper case. Each is empty when the identifier has none; all three are empty when
// the identifier cannot be read.
struct LanguageTag {
    std::string language;
    std::string script;
    std::string region;

    bool operator==(const LanguageTag&) const = default;
};

// Reads an identifier as a BCP-47 tag after turning every "_" into "-".
LanguageTag parseLanguageTag(std::string_view identifier);

// The identifier's name in English ("Klingon", "Chinese (Taiwan)"); none when ICU has no name
// for its language (it would only echo the code back) or the identifier cannot be read.
std::optional<std::string> englishLanguageName(std::string_view identifier);

}  // namespace pelmora
