#include "platform/core/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace pelmora::DecimalText {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the parts of a decimal text lie; nothing when the syntax is not strict decimal.
struct Shape {
    bool negative = false;
    std::string_view integer;   // digits before the point
    std::string_view fraction;  // digits after it
    std::string_view exponent;  // signed digits after "e", possibly empty
    std::size_t numberStart = 0;
};

std::optional<Shape> shapeOf(std::string_view text) {
    Shape shape;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) shape.negative = text[i++] == '-';
    shape.numberStart = i;
    const std::size_t integerStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    shape.integer = text.substr(integerStart, i - integerStart);
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        shape.fraction = text.substr(fractionStart, i - fractionStart);
    }
    if (shape.integer.empty() && shape.fraction.empty()) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t exponentStart = ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t digitsStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == digitsStart) return std::nullopt;
        shape.exponent = text.substr(exponentStart, i - exponentStart);
    }
    if (i != text.size()) return std::nullopt;
    return shape;
}

// True when a text that the double range cannot hold is too large (rather than too small):
// its first significant digit lies at or above the units once the exponent is applied.
bool isTooLarge(const Shape& shape) {
    long long magnitude = 0;
    bool found = false;
    for (std::size_t i = 0; i < shape.integer.size() && !found; ++i)
        if (shape.integer[i] != '0') magnitude = (long long)(shape.integer.size() - i), found = true;
    for (std::size_t j = 0; j < shape.fraction.size() && !found; ++j)
        if (shape.fraction[j] != '0') magnitude = -(long long)j, found = true;
    if (!found) return false;  // zero is never out of range
    std::string_view e = shape.exponent;
    const bool negativeExponent = !e.empty() && e.front() == '-';
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) e.remove_prefix(1);
    long long exponent = 0;
    const auto [end, error] = std::from_chars(e.data(), e.data() + e.size(), exponent);
    // An exponent beyond 64 bits decides alone.
    if (error == std::errc::result_out_of_range || end != e.data() + e.size())
        return !negativeExponent;
    if (negativeExponent) exponent = -exponent;
    return magnitude + exponent > 0;
}

}  // namespace

std::optional<double> parseStrict(std::string_view text) {
    const std::optional<Shape> shape = shapeOf(text);
    if (!shape) return std::nullopt;
    // from_chars reads no "+" of its own; the minus is left in place.
    const std::size_t from = shape->negative ? shape->numberStart - 1 : shape->numberStart;
    double value = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (isTooLarge(*shape)) return std::nullopt;
        return shape->negative ? -0.0 : 0.0;
    }
    if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> formatGrouped(double value, int fractionDigits) {
    if (!std::isfinite(value)) return std::nullopt;
    const int f = std::max(fractionDigits, 0);
    const bool negative = std::signbit(value);
    // The shortest decimal form that reads back as the same double: d.ddd e±x.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
    const std::string_view form(buffer, std::size_t(written.ptr - buffer));
    const std::size_t e = form.find('e');
    std::string digits;
    for (char c : form.substr(0, e))
        if (isDigit(c)) digits += c;
    const int exponent = std::atoi(std::string(form.substr(e + 1)).c_str());

    // The digits of round(|value| x 10^f), before rounding: the first `shift` digits.
    const long long shift = (long long)exponent + 1 + f;
    std::string kept;
    bool roundUp = false;
    if (shift >= (long long)digits.size()) {
        kept = digits + std::string(std::size_t(shift - (long long)digits.size()), '0');
    } else if (shift >= 0) {
        kept = digits.substr(0, std::size_t(shift));
        const std::string_view dropped = std::string_view(digits).substr(std::size_t(shift));
        const bool beyondHalf = dropped.find_first_not_of('0', 1) != std::string_view::npos;
        const bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
        roundUp = dropped[0] > '5' || (dropped[0] == '5' && (beyondHalf || lastOdd));
    }
    if (roundUp) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    const std::size_t nonZero = kept.find_first_not_of('0');
    const bool zero = nonZero == std::string::npos;
    kept = zero ? std::string() : kept.substr(nonZero);
    if (kept.size() < std::size_t(f) + 1) kept.insert(0, std::size_t(f) + 1 - kept.size(), '0');

    const std::string integer = kept.substr(0, kept.size() - std::size_t(f));
    std::string out;
    if (negative && !zero) out += '-';
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) out += ',';
        out += integer[i];
    }
    if (f > 0) out += '.' + kept.substr(kept.size() - std::size_t(f));
    return out;
}

}  // namespace pelmora::DecimalText
