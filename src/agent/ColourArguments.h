#pragma once
// The arguments that hold a colour, tool by tool, and their check before the tool runs: a text
// that reads as no colour is refused with a message naming the argument, never taken as the
// default colour.

#include <string_view>
#include <vector>

#include "model/Json.h"

namespace pelmora::AgentTools {

struct ColourArgument {
    std::string_view tool;
    // "fill", a member "settings.photo_filter.color", every element of a list "gradient[]".
    std::string_view path;
    // Words the tool reads besides hex colours ("green", "none"), in any letter case.
    std::vector<std::string_view> words;
};

// Every colour argument of the whole table that this check holds.
const std::vector<ColourArgument>& colourArguments();

// Colour arguments whose tools answer their own message for a colour that does not read
// (tool, top-level argument): the check leaves them to the tool.
const std::vector<ColourArgument>& coloursToolsCheckThemselves();

// Fails with AIError "<tool>: <path> "<text>" is not a colour; give [<words> or ]a hex colour
// like #FF5A36." for the first text at a colour argument of `tool` that reads as no colour
// (RGBA::parseHex: "#" optional, blanks ignored) and is none of its words. Values of another
// type are left to the schema check.
void checkColourArguments(std::string_view tool, const Json& arguments);

}  // namespace pelmora::AgentTools
