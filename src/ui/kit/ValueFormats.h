#pragma once
// The texts that slider rows show beside their sliders. Each editor keeps its own rules (cut
// toward zero in some, halves away from zero in others; fractions as hundredths with or without
// " %"), so each rule has a name here. Pure: written with fmt, never in the user's locale, and a
// value that comes out as zero is never written "-0".

#include <string>

namespace pelmora {

struct ValueFormats {
    // v × 100, halves away from zero: 0.25 → "25", −0.5 → "−50" (with an ASCII minus).
    static std::string hundredths(double v);
    // The same followed by " %": 0.25 → "25 %".
    static std::string hundredthsPercent(double v);
    // v, halves away from zero: 3.5 → "4".
    static std::string whole(double v);
    // "%+.1f": 0.5 → "+0.5", 0 → "+0.0".
    static std::string signedOneDecimal(double v);
    // "%+.2f": 0.5 → "+0.50".
    static std::string signedTwoDecimals(double v);
    // "%.2f": 1 → "1.00".
    static std::string twoDecimals(double v);
    // v × 255, halves away from zero: 0.5 → "128".
    static std::string levelsRounded(double v);
    // v × 255 cut toward zero: 0.5 → "127".
    static std::string levelsTruncated(double v);
    // v cut toward zero followed by "°": −12.7 → "−12°", 359.9 → "359°".
    static std::string degrees(double v);
    // v cut toward zero: −12.7 → "−12", −0.4 → "0".
    static std::string wholeTruncated(double v);
    // v × 100 cut toward zero, no unit: 0.35 → "35".
    static std::string hundredthsTruncated(double v);
    // "%.1f": 2 → "2.0".
    static std::string oneDecimal(double v);
};

// v × 100 cut toward zero followed by " %": 0.555 → "55 %".
std::string formatPercent(double v);

}  // namespace pelmora
