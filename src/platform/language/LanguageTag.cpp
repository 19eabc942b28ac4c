/*
 * Reads identifiers through ICU's locale parser and answers with subtags or an English name. Both
 * public functions go through one reader that reports a malformed tag as none, which becomes an
 * empty LanguageTag in one and no name in the other.
 */
#include "platform/language/LanguageTag.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace pelmora {

namespace {

std::optional<icu::Locale> readLocale(std::string_view identifier) {
    std::string tag(identifier);
    std::replace(tag.begin(), tag.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

LanguageTag parseLanguageTag(std::string_view identifier) {
    const std::optional<icu::Locale> locale = readLocale(identifier);
    if (!locale) return {};
    return {locale->getLanguage(), locale->getScript(), locale->getCountry()};
}

std::optional<std::string> englishLanguageName(std::string_view identifier) {
    const std::optional<icu::Locale> locale = readLocale(identifier);
    if (!locale) return std::nullopt;
    const std::string language = locale->getLanguage();
    // A tag can be well-formed and still carry no language, as "und-US" does.
    if (language.empty()) return std::nullopt;
    const icu::Locale english("en");
    icu::UnicodeString languageName;
    locale->getDisplayLanguage(english, languageName);
    // Without data for the language ICU answers with the code itself.
    if (utf8(languageName) == language) return std::nullopt;
    // The check above compares the language alone: a full name such as "xx (United States)" would
    // differ from the bare code and pass for a real name.
    icu::UnicodeString name;
    locale->getDisplayName(english, name);
    std::string out = utf8(name);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace pelmora
