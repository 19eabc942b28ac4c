#include "agent/JsonText.h"

#include <cmath>

#include "model/CompactJson.h"

namespace pelmora {
namespace {

// nlohmann writes a NaN or an infinity as null; here they make the value unwritable.
bool hasOnlyFiniteNumbers(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::value_t::object:
        case Json::value_t::array:
            for (const auto& element : value)
                if (!hasOnlyFiniteNumbers(element)) return false;
            return true;
        default:
            return true;
    }
}

}  // namespace

std::optional<std::string> writeCompactJSON(const Json& value) {
    // Objects are std::map: keys come out sorted. Numbers go through nlohmann's own
    // locale-free formatter. Text that is not UTF-8 throws (type error 316).
    if (!hasOnlyFiniteNumbers(value)) return std::nullopt;
    try {
        return compactJson(value);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string jsonAnswerText(const Json& value) {
    return writeCompactJSON(value).value_or("{}");
}

double roundTo(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

}  // namespace pelmora
