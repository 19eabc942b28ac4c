// Language parts and English names of locale identifiers.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "sound/Transcriber.h"
#include "sound/TranscriberLocales.h"

namespace pelmora {

std::string Transcriber::languageCode(std::string_view locale) {
    // Without a separator find_first_of gives npos, and substr then takes the whole text: "EN"
    // gives "en".
    std::string code(locale.substr(0, locale.find_first_of("-_")));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return code;
}

namespace {

// ICU's English name, or none when it knows no name for the language (it then echoes the code).
std::optional<std::string> englishName(std::string_view identifier) {
    std::string tag(identifier);
    // ICU parses a language tag here, whose parts are joined by hyphens, so "en_US" is looked up
    // as "en-US".
    for (char& c : tag)
        if (c == '_') c = '-';
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    // A tag such as "und" parses without an error but leaves the language empty, so there is
    // nothing to name.
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0') return {};
    const icu::Locale english = icu::Locale::getEnglish();
    icu::UnicodeString language;
    locale.getDisplayLanguage(english, language);
    // The language is tested apart from the full name, which could still carry a region's name and
    // so differ from the bare code.
    if (language.isEmpty() || language == icu::UnicodeString(locale.getLanguage())) return {};
    icu::UnicodeString name;
    locale.getDisplayName(english, name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

}  // namespace

std::string Transcriber::describeLocale(std::string_view locale) {
    // The match is exact: "en_US" misses the "en-US" row and goes on to ICU.
    for (const TranscriberLocale& row : commonTranscriptionLocales)
        if (row.identifier == locale) return std::string(row.name);
    if (std::optional<std::string> name = englishName(locale)) return *name;
    return std::string(locale);
}

}  // namespace pelmora
