/*
 * Looks members up in a JSON arguments object and converts single values, answering a missing or
 * ill-typed one with null or an empty optional instead of an exception. The pointer from the
 * lookup can go straight into the readers, since they take null as absent. checkKeys is the one
 * that reports an error, throwing AIError for keys outside the allowed set.
 */
#include "agent/ToolArguments.h"

#include <algorithm>
#include <cmath>

#include "model/AIError.h"

namespace pelmora {

namespace ToolArguments {

const Json* member(const Json& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    // The pointer leads into `arguments` itself, so it is valid only while that object lives
    // unchanged.
    return it == arguments.end() ? nullptr : &*it;
}

std::optional<std::string> readString(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> readBool(const Json* value) {
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<Uuid> readUUID(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return Uuid::parse(value->get_ref<const std::string&>());
}

const Json* readObject(const Json* value) {
    return value && value->is_object() ? value : nullptr;
}

const Json* readArray(const Json* value) {
    return value && value->is_array() ? value : nullptr;
}

std::optional<std::int64_t> readInteger(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) {
        // The integer test also holds for unsigned values, and one above INT64_MAX, such as
        // 9223372036854775808, would come out of the conversion as a negative number.
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return value->get<std::int64_t>();
    }
    // 4.0 reads as 4 and 4.5 as nothing. The range is tested before the cast, because converting a
    // double that int64 cannot hold is undefined.
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // 2^63 is the first double past the range.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace ToolArguments

namespace PhotoshopTools {

std::optional<double> readNumber(const Json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    // A number that is not finite could never be kept by an edit: it counts as absent.
    const double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<std::vector<double>> readNumbers(const Json* value) {
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<double> numbers;
    // Skipped elements leave no gap: [1, "a", 3] gives the two numbers 1 and 3, so an index in the
    // result need not match the index in the array.
    for (const Json& element : *value)
        if (auto n = readNumber(&element)) numbers.push_back(*n);
    return numbers;
}

void checkKeys(const Json& object, const std::set<std::string>& allowed, std::string_view prefix) {
    // Unknown keys are gathered before throwing, so one error names them all. A value that is not
    // an object has no keys and passes.
    std::vector<std::string> unknown;
    if (object.is_object())
        for (const auto& [key, value] : object.items())
            if (!allowed.contains(key)) unknown.push_back(key);
    if (unknown.empty()) return;
    std::sort(unknown.begin(), unknown.end());
    auto join = [](auto begin, auto end) {
        std::string out;
        for (auto it = begin; it != end; ++it) {
            if (!out.empty()) out += ", ";
            out += *it;
        }
        return out;
    };
    throw AIError(std::string(prefix) + ": unknown " + join(unknown.begin(), unknown.end()) +
                  ". Expected: " + join(allowed.begin(), allowed.end()) + ".");
}

}  // namespace PhotoshopTools

}  // namespace pelmora
