#pragma once
// How tool answers and MCP replies are written, the same everywhere:
// - JSON is compact (no added white space) with object keys sorted (plain byte order);
// - a value that cannot be written (a number that is not finite, text that is not UTF-8)
//   gives nothing, and a tool's JSON answer then reads "{}";
// - numbers are written the same in every locale (shortest round-trip form);
// - rounding is `std::round`: halves away from zero;
// - identifiers are upper-case UUID text (Uuid::toString);
// - base64 uses the standard alphabet, padded, without line breaks.

#include <optional>
#include <string>
#include <string_view>

#include "model/Json.h"

namespace pelmora {

// Compact JSON with sorted keys, or none when the value cannot be written.
std::optional<std::string> writeCompactJSON(const Json& value);

// The text of a tool's JSON answer: compact JSON, or "{}" when it cannot be written.
std::string jsonAnswerText(const Json& value);

// `value` rounded to `places` decimals, halves away from zero (2 for hundredths).
double roundTo(double value, int places);

}  // namespace pelmora
