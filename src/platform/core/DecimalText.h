#pragma once
// Numbers as people type and read them, never through the user's locale: a strict reader of
// finite decimal text and an en-US writer ("," between thousands, "." before the fraction)
// that rounds half to even on the number's shortest decimal form.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora::DecimalText {

// The whole text as a number: an optional sign, digits with an optional decimal point (at
// least one digit on one side) and an optional exponent. Anything else (blanks, "inf", "nan",
// hexadecimal, a second point) and a value too large for a double give nothing; a value too
// small to tell from zero reads as zero.
std::optional<double> parseStrict(std::string_view text);

// The number with exactly `fractionDigits` digits after the point (0 or more) and thousands
// grouped by ",": 1234.5 with 2 digits is "1,234.50". Halves go to the even digit (0.5 with no
// digits is "0", 1.5 is "2"). A result that rounds to zero has no sign. Nothing for a number
// that is not finite.
std::optional<std::string> formatGrouped(double value, int fractionDigits);

}  // namespace pelmora::DecimalText
