// The translator's language vocabulary: detection, canonical identifiers, names and typed
// languages.

#include <algorithm>
#include <cctype>

#include "model/UnicodeText.h"
#include "platform/language/LanguageDetector.h"
#include "sound/Graphemes.h"
#include "sound/Translator.h"

namespace pelmora::Translator {

namespace {

// Turns language identifiers and typed names into the codes and English names the translator works
// with, and guesses the language of a text. Identifiers are split into language, script and region
// and compared by those parts, with one shared rule that gives Chinese a script when the tag has
// none. Lookups walk the language table from the top, so its row order decides which variant a
// loose match gets.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string languagePart(std::string_view identifier) {
    return Transcriber::languageCode(identifier);
}

}  // namespace

std::optional<std::string> detectLanguage(std::string_view text) {
    const std::vector<std::size_t> starts = characterStarts(text);
    // The cut falls where character 4001 starts, so a character of several bytes is not split. A
    // text of exactly 4000 characters stays whole.
    if (starts.size() > detectionCharacters) text = text.substr(0, starts[detectionCharacters]);
    return detectDominantLanguage(text);
}

std::string resolveScript(const LanguageTag& language) {
    if (!language.script.empty()) return language.script;
    const std::string& region = language.region;
    if (region == "TW" || region == "HK" || region == "MO") return "Hant";
    return "Hans";
}

std::string normalizeLanguage(std::string_view identifier) {
    const LanguageTag tag = parseLanguageTag(identifier);
    if (tag.language.empty()) return std::string(identifier);
    if (tag.language == "zh") return resolveScript(tag) == "Hant" ? "zh-Hant" : "zh-Hans";
    // Only the region PT gives the European form; a bare "pt" becomes "pt-BR".
    if (tag.language == "pt") return tag.region == "PT" ? "pt-PT" : "pt-BR";
    if (tag.language == "no" || tag.language == "nn") return "nb";
    return tag.language;
}

bool matchLanguages(std::string_view a, std::string_view b) {
    const LanguageTag first = parseLanguageTag(a);
    if (first.language.empty()) return false;
    const LanguageTag second = parseLanguageTag(b);
    // This also covers an empty second language, since the first is known to be non-empty here.
    if (first.language != second.language) return false;
    if (first.language == "zh") return resolveScript(first) == resolveScript(second);
    return true;
}

std::string describeLanguage(std::string_view identifier) {
    // The exact pass must come first: "pt-PT" also matches the "pt-BR" row, which stands higher in
    // the table, and would be named as Brazilian.
    for (const LanguageName& row : languageNames)
        if (row.code == identifier) return std::string(row.name);
    for (const LanguageName& row : languageNames)
        if (matchLanguages(row.code, identifier)) return std::string(row.name);
    if (std::optional<std::string> name = englishLanguageName(identifier)) return *name;
    return std::string(identifier);
}

std::optional<std::string> parseLanguage(std::string_view input) {
    std::string key(trimWhitespaceAndNewlines(input));
    // Underscores count as hyphens and case is dropped, so "ZH_TW" is looked up as "zh-tw".
    std::replace(key.begin(), key.end(), '_', '-');
    key = asciiLower(key);
    if (key.empty()) return std::nullopt;
    for (const LanguageName& row : languageNames)
        if (key == asciiLower(row.code) || key == asciiLower(row.name)) return std::string(row.code);
    static constexpr std::string_view simplified[] = {"zh", "zh-cn", "zh-sg", "chinese", "mandarin"};
    static constexpr std::string_view traditional[] = {"zh-tw", "zh-hk", "zh-mo"};
    for (std::string_view alias : simplified)
        if (key == alias) return "zh-Hans";
    for (std::string_view alias : traditional)
        if (key == alias) return "zh-Hant";
    if (key == "pt" || key == "portuguese") return "pt-BR";
    if (key == "no" || key == "nn") return "nb";
    // The language part alone is the last resort. The Chinese aliases are tried before it, because
    // "zh-tw" would otherwise take the first Chinese row, which is the simplified one.
    const std::string part = languagePart(key);
    for (const LanguageName& row : languageNames)
        if (languagePart(row.code) == part) return std::string(row.code);
    return std::nullopt;
}

}  // namespace pelmora::Translator
