/*
 * Reads a list of texts and an int from a tool's arguments, giving nullopt instead of a partial or
 * narrowed value.
 */
#include "agent/ArgumentReaders.h"

#include <limits>

namespace pelmora::ArgumentReaders {

std::optional<std::vector<std::string>> readTexts(const Json& arguments, std::string_view key) {
    const Json* value = ToolArguments::readArray(find(arguments, key));
    if (!value) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(value->size());
    // An empty array passes the loop and gives an empty list, which is not the same as nullopt.
    for (const Json& element : *value) {
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::optional<int> readWholeNumber(const Json& arguments, std::string_view key) {
    const auto number = ToolArguments::readInteger(find(arguments, key));
    // Checked before the cast, which would change a larger number: 3000000000 exceeds a 32-bit
    // int's 2147483647 and gives nullopt.
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

}  // namespace pelmora::ArgumentReaders
