/*
 * Turns POSIX locale variables into a language tag and has ICU write a year and month by the
 * conventions of such a tag. The two halves meet only through the identifier string. When ICU
 * fails, formatting falls back step by step: to the root locale, then to a fixed pattern, then to
 * an empty string.
 */
#include "platform/defaults/SystemLocale.h"

#include <cstdlib>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace pelmora {

std::string localeIdentifierFromPosix(std::string_view value) {
    // With neither mark present, find_first_of gives npos and substr keeps the whole value; a bare
    // ".UTF-8" leaves an empty name and so the POSIX tag.
    std::string_view name = value.substr(0, value.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en-US-POSIX";
    std::string id(name);
    for (char& c : id)
        if (c == '_') c = '-';
    return id;
}

std::string currentLocaleIdentifier() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return localeIdentifierFromPosix(value);
    }
    return localeIdentifierFromPosix("");
}

std::string formatYearMonth(double secondsSince1970, std::string_view localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(localeIdentifier.data(), static_cast<int32_t>(localeIdentifier.size())),
        status);
    if (U_FAILURE(status)) {
        // ICU functions do nothing when handed a failed status, so it is cleared before the next
        // call.
        status = U_ZERO_ERROR;
        locale = icu::Locale::getRoot();
    }
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern = U_SUCCESS(status)
                                     ? generator->getBestPattern(icu::UnicodeString("yMM"), status)
                                     : icu::UnicodeString();
    if (U_FAILURE(status) || pattern.isEmpty()) {
        status = U_ZERO_ERROR;
        pattern = icu::UnicodeString("yyyy-MM");
    }
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // UDate counts milliseconds.
    format.format(static_cast<UDate>(secondsSince1970 * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace pelmora
