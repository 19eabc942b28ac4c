#pragma once
// Holds a tool's arguments to the JSON types its published schema gives before the tool runs:
// every value present, in lists and in the named members of objects, and no member a closed
// object does not know, and no text outside the closed list of values ("enum") a schema
// publishes. A value that does not fit is refused with a message naming it, never read as
// absent. What else a value means (a range, the members an entry needs) is the tool's to read.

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
//   "<tool>: <path> must be a finite number, not <NaN|Infinity|-Infinity>." (anywhere in
//    any argument, also those a tool reads itself)
//   "<tool>: <path> must be one of <the listed values, joined by ", ">; not <the value>."
//   "<tool>: unknown argument[s] <path>.<member>[, …]. Expected: <the object's members>."
// A number fits "integer" when it is finite: a tool reads a fraction by its own rule. The
// members of an object whose schema gives "additionalProperties" as a schema (a map from any
// name) are the tool's to read.
// Whether a value outside the listed ones at `path` ("clips[].loop": list positions as "[]")
// is the tool's to read, rather than refused here: by a fallback of its own rules, or by its
// own refusal, whose message is the one the caller gets.
using LeftToTool = std::function<bool(std::string_view path)>;

void checkArgumentValues(std::string_view tool, const Json& properties, const Json& arguments,
                         const OtherTypes& readsOtherTypes, const LeftToTool& leftToTool = {});

}  // namespace pelmora::AgentTools
