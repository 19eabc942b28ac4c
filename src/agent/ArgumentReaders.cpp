#include "agent/ArgumentReaders.h"

#include <cmath>
#include <limits>

namespace pelmora::ArgumentReaders {

const Json* find(const Json& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    return it == arguments.end() ? nullptr : &*it;
}

std::optional<std::string> readText(const Json& arguments, std::string_view key) {
    const Json* value = find(arguments, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> readDouble(const Json& arguments, std::string_view key) {
    const Json* value = find(arguments, key);
    if (!value || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<bool> readFlag(const Json& arguments, std::string_view key) {
    const Json* value = find(arguments, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::vector<std::string>> readTexts(const Json& arguments, std::string_view key) {
    const Json* value = find(arguments, key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const Json& element : *value) {
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::optional<int> readWholeNumber(const Json& arguments, std::string_view key) {
    const Json* value = find(arguments, key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto n = value->get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return std::nullopt;
            return static_cast<int>(n);
        }
        const auto n = value->get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(n);
    }
    const double number = value->get<double>();
    if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace pelmora::ArgumentReaders
