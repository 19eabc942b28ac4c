#pragma once
// Compact JSON text of large values, byte for byte what `Json::dump()` writes, made fast
// for the long strings of agent conversations: text is escaped 16 bytes at a time, or 64
// where the processor can expand bytes, instead of being decoded character by character.

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/Json.h"

namespace pelmora {

// Appends the compact text of `value` to `out`. Invalid UTF-8 in a string throws the same
// `nlohmann::json::type_error` as `dump()`.
void appendCompactJson(std::string& out, const Json& value);

// The compact text of `value` in one buffer reserved up front.
std::string compactJson(const Json& value);

// A member set on an object while it is written.
using JsonMember = std::pair<std::string_view, const Json*>;

// The compact text of the object `object` as if each of `members` (keys in ascending order)
// had been assigned to it first, without copying it. Throws `std::invalid_argument` when
// `object` is not an object.
std::string compactJsonWith(const Json& object, std::span<const JsonMember> members);

}  // namespace pelmora
