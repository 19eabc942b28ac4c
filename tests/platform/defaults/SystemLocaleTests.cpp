#include "platform/defaults/SystemLocale.h"

#include <gtest/gtest.h>

#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;

TEST(SystemLocale, IdentifierFromAnEnvironmentValue) {
    const std::pair<const char*, const char*> cases[] = {
        {"fr_BE.UTF-8", "fr-BE"},           {"en_US", "en-US"},
        {"sr_RS@latin", "sr-RS"},           {"de_DE.ISO-8859-15@euro", "de-DE"},
        {"zh_Hant_TW.UTF-8", "zh-Hant-TW"}, {"pt", "pt"},
        {"C.UTF-8", "en-US-POSIX"},         {"C", "en-US-POSIX"},
        {"POSIX", "en-US-POSIX"},           {"", "en-US-POSIX"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(localeIdentifierFromPosix(value), expected) << value;
}

TEST(SystemLocale, FirstSetVariableWins) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"de_AT.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de-AT"},
        {nullptr, "fr_FR.UTF-8", "en_GB.UTF-8", "fr-FR"},
        {"", "", "en_GB.UTF-8", "en-GB"},  // empty values count as unset
        {nullptr, nullptr, nullptr, "en-US-POSIX"},
    };
    for (const auto& c : cases) {
        auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        ScopedEnvironment all("LC_ALL", value(c.all));
        ScopedEnvironment messages("LC_MESSAGES", value(c.messages));
        ScopedEnvironment lang("LANG", value(c.lang));
        EXPECT_EQ(currentLocaleIdentifier(), c.expected);
    }
}

TEST(SystemLocale, YearAndMonthAsTheLocaleWritesThem) {
    // 2026-03-15 12:00 UTC: the same month in every time zone.
    const double midMarch = 1773576000;
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "03/2026"},
        {"sv-SE", "2026-03"},
        {"de-DE", "03.2026"},
        {"en-US-POSIX", "03/2026"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(formatYearMonth(midMarch, locale), expected) << locale;
    // Another month is another text.
    EXPECT_NE(formatYearMonth(midMarch + 31 * 86400, "en-US"), "03/2026");
}

}  // namespace
}  // namespace pelmora
