#pragma once
// Holds a tool's arguments to its published schema before the tool runs: the type of every
// value (in lists and objects too), the texts a schema lists, the members a nested object
// requires or does not know. A value that does not fit is refused with a message naming it,
// never read as absent.

#include <functional>
#include <string>
#include <string_view>

#include "model/Json.h"

namespace pelmora::AgentTools {

// The value as the messages show it: its JSON text, shortened to about 40 bytes.
std::string shownValue(const Json& value);

// Whether the tool reads texts outside a schema's "enum" itself, for a top-level argument.
using OtherChoices = std::function<bool(std::string_view argument)>;

// Fails with AIError "<tool>: <path> …" for the first value of `arguments` (an object whose
// keys are all properties) that does not fit its property's schema:
//   "<tool>: <path> must be <a text|a number|a whole number|true or false|a list|an object>,
//    not <the value>."
//   "<tool>: unknown <path> "<text>". Expected: <the enum, in its order>."
//   "<tool>: missing <path>.<member>."  /  "<tool>: unknown argument <path>.<member>. Expected: …"
void checkArgumentValues(std::string_view tool, const Json& properties, const Json& arguments,
                         const OtherChoices& readsOtherChoices);

}  // namespace pelmora::AgentTools
