#include "ui/kit/ValueFormats.h"

#include <cmath>

#include <fmt/format.h>

namespace pelmora {
namespace {

// Beyond this a slider's value text is meaningless; keeping it finite and bounded keeps fmt's
// output short.
constexpr double valueFormatLimit = 1e15;

double boundedValue(double v) {
    if (!std::isfinite(v)) return 0;
    return std::fmax(-valueFormatLimit, std::fmin(valueFormatLimit, v));
}

// A whole number; zero (also from −0.4 rounded or −0.9 cut) is written "0".
std::string wholeText(double n) {
    if (n == 0) n = 0;  // turns −0 into +0
    return fmt::format("{:.0f}", n);
}

// A fixed-point text whose digits are all zero loses its minus sign ("-0.00" → "0.00", or
// "+0.00" when the sign is always shown).
std::string withoutNegativeZero(std::string text, bool signShown) {
    if (text.empty() || text[0] != '-') return text;
    if (text.find_first_not_of("0.", 1) != std::string::npos) return text;
    if (signShown)
        text[0] = '+';
    else
        text.erase(0, 1);
    return text;
}

}  // namespace

std::string ValueFormats::hundredths(double v) { return wholeText(std::round(boundedValue(v) * 100)); }

std::string ValueFormats::hundredthsPercent(double v) { return hundredths(v) + " %"; }

std::string ValueFormats::whole(double v) { return wholeText(std::round(boundedValue(v))); }

std::string ValueFormats::signedOneDecimal(double v) {
    return withoutNegativeZero(fmt::format("{:+.1f}", boundedValue(v)), true);
}

std::string ValueFormats::signedTwoDecimals(double v) {
    return withoutNegativeZero(fmt::format("{:+.2f}", boundedValue(v)), true);
}

std::string ValueFormats::twoDecimals(double v) {
    return withoutNegativeZero(fmt::format("{:.2f}", boundedValue(v)), false);
}

std::string ValueFormats::levelsRounded(double v) { return wholeText(std::round(boundedValue(v) * 255)); }

std::string ValueFormats::levelsTruncated(double v) {
    return wholeText(std::trunc(boundedValue(v) * 255));
}

std::string ValueFormats::degrees(double v) { return wholeText(std::trunc(boundedValue(v))) + "°"; }

std::string ValueFormats::wholeTruncated(double v) { return wholeText(std::trunc(boundedValue(v))); }

std::string ValueFormats::hundredthsTruncated(double v) {
    return wholeText(std::trunc(boundedValue(v) * 100));
}

std::string ValueFormats::oneDecimal(double v) {
    return withoutNegativeZero(fmt::format("{:.1f}", boundedValue(v)), false);
}

std::string formatPercent(double v) { return wholeText(std::trunc(boundedValue(v) * 100)) + " %"; }

}  // namespace pelmora
