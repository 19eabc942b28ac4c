#pragma once
// Holds a tool's arguments to the JSON types its published schema gives before the tool runs:
// every value present, in lists and in the named members of objects, and no member a closed
// object does not know. A value that does not fit is refused with a message naming it, never
// read as absent. What a value means (a listed name, a range, the members an entry needs) is
// the tool's to read: its own rules say what an unknown name or a partial entry does.

#include <functional>
#include <string>
#include <string_view>

#include "model/Json.h"

namespace pelmora::AgentTools {

// The value as the messages show it: its JSON text, shortened to about 40 bytes.
std::string shownValue(const Json& value);

// How much of a top-level argument's value the tool reads itself, in any type: nothing (the
// whole value is checked), the value (one of another type than the argument's own passes; one
// of that type is checked inside), or the value and everything in it.
enum class OwnReading { none, value, everything };
using OtherTypes = std::function<OwnReading(std::string_view argument)>;

// Fails with AIError "<tool>: <path> …" for the first value of `arguments` (an object whose
// keys are all properties) that does not fit its property's schema:
//   "<tool>: <path> must be <a text|a number|a whole number|true or false|a list|an object>,
//    not <the value>."
//   "<tool>: unknown argument[s] <path>.<member>[, …]. Expected: <the object's members>."
// A number fits "integer" when it is finite: a tool reads a fraction by its own rule. The
// members of an object whose schema gives "additionalProperties" as a schema (a map from any
// name) are the tool's to read.
void checkArgumentValues(std::string_view tool, const Json& properties, const Json& arguments,
                         const OtherTypes& readsOtherTypes);

}  // namespace pelmora::AgentTools
