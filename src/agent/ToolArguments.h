#pragma once
// Readers of tool arguments, shared by every family. Each value is read by its JSON type: a
// text only from a string, a number only from a number (integers count), a flag only from a
// Boolean, an identifier only from a string holding a UUID (either letter case). Calls reach a
// tool only once their values fit its published schema (agent/ArgumentCheck.h), so a value of
// another type is met only inside members the schema leaves open, or in an argument the tool
// reads in other types itself (`AgentTools::readsOtherTypes`).

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/Json.h"
#include "model/Uuid.h"

namespace pelmora {

namespace ToolArguments {

// The member `key` of an arguments object, or null when absent (or not an object).
const Json* member(const Json& arguments, std::string_view key);

std::optional<std::string> readString(const Json* value);
std::optional<bool> readBool(const Json* value);
std::optional<Uuid> readUUID(const Json* value);
const Json* readObject(const Json* value);
const Json* readArray(const Json* value);
// A whole number: an integer, or a floating-point number with no fraction in the int64 range.
std::optional<std::int64_t> readInteger(const Json* value);

}  // namespace ToolArguments

// The readers of the layer family (and of every tool that reads numbers leniently).
namespace PhotoshopTools {

// A floating-point number, or an integer as a double; nothing for anything else, and nothing
// for a number that is not finite. No rounding, no range check.
std::optional<double> readNumber(const Json* value);
// The numbers of an array, skipping other elements; nothing when the value is not an array.
std::optional<std::vector<double>> readNumbers(const Json* value);
// Fails with AIError "<prefix>: unknown <sorted unknown keys>. Expected: <sorted allowed>."
// when the object holds a key outside `allowed`.
void checkKeys(const Json& object, const std::set<std::string>& allowed, std::string_view prefix);

}  // namespace PhotoshopTools

}  // namespace pelmora
