// Numbers read strictly and written in en-US form, whatever the user's locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/core/DecimalText.h"

namespace pelmora {
namespace {

// An empty optional means the text was refused. Size alone is treated unevenly: 1e400 is beyond
// the range of a double and is refused, while 1e-400 is too small for one and reads as 0. The same
// split holds when the exponent itself is too long for an integer.
TEST(DecimalText, ReadsOnlyFiniteDecimalSyntax) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1234", 1234},     {"-250", -250},   {"+7", 7},        {"12.5", 12.5},
        {".5", 0.5},        {"5.", 5},        {"1e3", 1000},    {"2.5E-1", 0.25},
        {"1e-400", 0},      {"", {}},         {".", {}},        {"-", {}},
        {"inf", {}},        {"-infinity", {}}, {"nan", {}},     {"NAN", {}},
        {"1e400", {}},      {"-1e400", {}},   {"0x10", {}},     {"0X1p3", {}},
        {"1.2.3", {}},      {"50%", {}},      {" 5", {}},       {"5 ", {}},
        {"1e", {}},         {"1e+", {}},      {"e5", {}},       {"1,000", {}},
        {"1e99999999999999999999", {}},       {"1e-99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalText::parseStrict(c.text), c.value);
    }
}

// Ties go to the even digit, judged on the decimal text of the number and not its exact binary
// value: 2.675 is stored slightly below the tie, yet gives 2.68. Grouping follows rounding, so
// 999.5 becomes 1,000. A negative that rounds to zero loses its sign, and 1e21 shows that values
// too big for a 64-bit integer still work.
TEST(DecimalText, WritesEnUsGroupingWithHalfEvenRounding) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {1234, 0, "1,234"},         {617, 0, "617"},           {0, 0, "0"},
        {1000000, 0, "1,000,000"},  {999.5, 0, "1,000"},       {0.5, 0, "0"},
        {1.5, 0, "2"},              {2.5, 0, "2"},             {1234.5, 1, "1,234.5"},
        {12.5, 2, "12.50"},         {1.999, 2, "2.00"},        {0.75, 2, "0.75"},
        {2.675, 2, "2.68"},         {0.125, 2, "0.12"},        {0.001, 2, "0.00"},
        {-250, 0, "-250"},          {-0.0, 0, "0"},            {-0.4, 0, "0"},
        {-1234567.891, 2, "-1,234,567.89"},                    {123456, 0, "123,456"},
        {1e21, 0, "1,000,000,000,000,000,000,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecimalText::formatGrouped(c.value, c.digits), c.text);
    }
    EXPECT_EQ(DecimalText::formatGrouped(std::nan(""), 0), std::nullopt);
    EXPECT_EQ(DecimalText::formatGrouped(INFINITY, 0), std::nullopt);
}

TEST(DecimalText, TheUsersLocaleChangesNothing) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because the pointer from setlocale may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    EXPECT_EQ(DecimalText::parseStrict("12.5"), 12.5);
    EXPECT_EQ(DecimalText::parseStrict("12,5"), std::nullopt);
    EXPECT_EQ(DecimalText::formatGrouped(1234.5, 1), "1,234.5");
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, which let the test reach this line even when one fails.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace pelmora
