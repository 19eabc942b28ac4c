#pragma once
// Readers of a tool's arguments. A value counts only when it has the JSON type the reader
// wants; anything else is absent, without a message. Numbers from the model are unbounded, so
// the readers that turn them into integers or sizes clamp them in floating point first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Json.h"
#include "model/Uuid.h"

namespace pelmora::ArgumentReaders {

// The member of an arguments object, or null when the object lacks it (or is no object).
const Json* find(const Json& arguments, std::string_view key);

std::optional<std::string> readText(const Json& arguments, std::string_view key);
// A JSON number (integers count); non-finite values cannot arrive from JSON text.
std::optional<double> readDouble(const Json& arguments, std::string_view key);
std::optional<bool> readFlag(const Json& arguments, std::string_view key);
// An array whose elements are all strings.
std::optional<std::vector<std::string>> readTexts(const Json& arguments, std::string_view key);
// A whole JSON number (an integer, or a float without a fraction) within the int range.
std::optional<int> readWholeNumber(const Json& arguments, std::string_view key);

}  // namespace pelmora::ArgumentReaders
