#pragma once
// The shared argument readers (agent/ToolArguments.h) by argument name, as the core tools read
// them, with the one reader they add: a list of texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/ToolArguments.h"

namespace pelmora::ArgumentReaders {

inline const Json* find(const Json& arguments, std::string_view key) {
    return ToolArguments::member(arguments, key);
}
inline std::optional<std::string> readText(const Json& arguments, std::string_view key) {
    return ToolArguments::readString(find(arguments, key));
}
inline std::optional<double> readDouble(const Json& arguments, std::string_view key) {
    return PhotoshopTools::readNumber(find(arguments, key));
}
inline std::optional<bool> readFlag(const Json& arguments, std::string_view key) {
    return ToolArguments::readBool(find(arguments, key));
}
// An array whose elements are all strings; anything else is absent.
std::optional<std::vector<std::string>> readTexts(const Json& arguments, std::string_view key);
// A whole number within the int range.
std::optional<int> readWholeNumber(const Json& arguments, std::string_view key);

}  // namespace pelmora::ArgumentReaders

namespace pelmora {
// The short name the tools read arguments by; declared once here, so that no tool's file
// declares it for the files batched after it.
namespace args = ArgumentReaders;
}  // namespace pelmora
