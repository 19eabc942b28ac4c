#pragma once
// The ranges a tool's numbers and texts must fall in to mean anything: a start no later than a
// day past the timeline's end, a length no longer than a day, a title short enough to read.
// A value outside is refused with a message naming the argument and what is allowed; the tools
// clamp only where their own rules say so.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/Json.h"

namespace pelmora {

struct Timeline;

namespace ArgumentRanges {

inline constexpr double day = 24 * 60 * 60;
// The longest text a title or a text clip accepts, in characters.
inline constexpr std::size_t longestTitle = 2000;

// Seconds or any number as the messages write it: the shortest text that reads back the same.
std::string numberText(double value);

// Fails with AIError "<tool>: <key> <value> is out of range; allowed: <low>–<high><unit>."
// unless low <= value <= high.
void requireWithin(std::string_view tool, std::string_view key, double value, double low,
                   double high, std::string_view unit = " s");

// The latest start a clip may be given: a day past the timeline's end.
double latestStart(const Timeline& timeline);

// What a number argument of a tool measures in seconds, by its name (at any depth, in lists
// too): a moment (a start, a time, an end) or a length (a duration, a trim, a fade).
enum class TimeMeasure { none, moment, length };
TimeMeasure measureOf(std::string_view tool, std::string_view key);

// The one bound of times and lengths, for every tool before it runs: a moment no later than
// latestStart (an earlier one is each tool's to clamp or refuse), a length no longer than a
// day. Fails with requireWithin's message naming the argument's path ("segments[0].end").
void requireTimelineBounds(std::string_view tool, const Json& arguments, const Timeline& timeline);

// Fails with AIError "<tool>: <key> has <n> characters; at most <limit>." for a longer text.
void requireShortText(std::string_view tool, std::string_view key, std::string_view text,
                      std::size_t limit = longestTitle);

}  // namespace ArgumentRanges
}  // namespace pelmora
