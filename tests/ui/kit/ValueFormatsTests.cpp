/*
 * Checks the number-to-text functions by running a table of values through them and comparing
 * exact strings, then feeds some of them NaN, infinity and huge numbers. The functions differ
 * mainly in scale, in sign and decimals, and in whether they round or cut, so the table favours
 * values where those choices give different texts.
 */
#include "ui/kit/ValueFormats.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace pelmora {
namespace {

// Every rule over the values that tell the rules apart: halves, cuts toward zero, signs, and
// values that come out as zero from below.
TEST(ValueFormats, Table) {
    using Format = std::function<std::string(double)>;
    // `rule` only labels a failure; the function under test is `format`.
    struct Case {
        const char* rule;
        Format format;
        double value;
        std::string text;
    };
    const Format hundredths = ValueFormats::hundredths;
    const Format percent = ValueFormats::hundredthsPercent;
    const Format whole = ValueFormats::whole;
    const Format oneDecimal = ValueFormats::signedOneDecimal;
    const Format signedTwo = ValueFormats::signedTwoDecimals;
    const Format two = ValueFormats::twoDecimals;
    const Format rounded255 = ValueFormats::levelsRounded;
    const Format cut255 = ValueFormats::levelsTruncated;
    const Format degrees = ValueFormats::degrees;
    const Format cutPercent = formatPercent;
    // Rounding goes away from zero at halves: -2.5 gives -3. Cutting goes toward zero: -45.9 gives
    // -45°. Half of 255 is 127.5, so the same 0.5 gives 128 rounded and 127 cut, and formatPercent
    // cuts 55.5 to 55. A small negative value must not leave a minus sign: -0.004 gives "0", and
    // "+0.0" stands for zero in the signed forms.
    const Case cases[] = {
        {"hundredths", hundredths, 0.25, "25"},
        {"hundredths", hundredths, -0.5, "-50"},
        {"hundredths", hundredths, -0.254, "-25"},
        {"hundredths", hundredths, 0.126, "13"},
        {"hundredths", hundredths, 0.005, "1"},
        {"hundredths", hundredths, -0.004, "0"},
        {"hundredths", hundredths, 3, "300"},
        {"hundredths %", percent, 0.25, "25 %"},
        {"hundredths %", percent, 0.4, "40 %"},
        {"hundredths %", percent, -0.004, "0 %"},
        {"whole", whole, 3.5, "4"},
        {"whole", whole, 7.6, "8"},
        {"whole", whole, -2.5, "-3"},
        {"whole", whole, -0.4, "0"},
        {"%+.1f", oneDecimal, 0.5, "+0.5"},
        {"%+.1f", oneDecimal, -1.26, "-1.3"},
        {"%+.1f", oneDecimal, 0, "+0.0"},
        {"%+.1f", oneDecimal, -0.04, "+0.0"},
        {"%+.2f", signedTwo, 0.5, "+0.50"},
        {"%+.2f", signedTwo, 1.25, "+1.25"},
        {"%+.2f", signedTwo, -0.001, "+0.00"},
        {"%+.2f", signedTwo, -3, "-3.00"},
        {"%.2f", two, 1, "1.00"},
        {"%.2f", two, 0.2, "0.20"},
        {"%.2f", two, -0.001, "0.00"},
        {"levels rounded", rounded255, 0.5, "128"},
        {"levels rounded", rounded255, 199.7 / 255, "200"},
        {"levels rounded", rounded255, 1, "255"},
        {"levels cut", cut255, 0.5, "127"},
        {"levels cut", cut255, 199.7 / 255, "199"},
        {"levels cut", cut255, -0.001, "0"},
        {"degrees", degrees, 45.9, "45°"},
        {"degrees", degrees, -45.9, "-45°"},
        {"degrees", degrees, -12.7, "-12°"},
        {"degrees", degrees, 359.9, "359°"},
        {"degrees", degrees, -0.4, "0°"},
        {"formatPercent", cutPercent, 0.555, "55 %"},
        {"formatPercent", cutPercent, 0.5, "50 %"},
        {"formatPercent", cutPercent, 1, "100 %"},
        {"formatPercent", cutPercent, -0.009, "0 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format(c.value), c.text) << c.rule << " " << c.value;
}

// Values no slider offers still give a short text, never "nan", "inf" or an overflow.
TEST(ValueFormats, UnboundedValuesStayShortAndFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and either infinity count as 0, not as a very large value.
    EXPECT_EQ(ValueFormats::hundredths(nan), "0");
    EXPECT_EQ(ValueFormats::degrees(-inf), "0°");
    // Finite values are held to 1e15 either way before formatting. formatPercent below multiplies
    // by 100 after that, which is why it prints 1e17.
    EXPECT_EQ(ValueFormats::degrees(-1e300), "-1000000000000000°");
    EXPECT_EQ(ValueFormats::signedTwoDecimals(inf), "+0.00");
    EXPECT_EQ(formatPercent(1e300), "100000000000000000 %");
}


}  // namespace
}  // namespace pelmora
