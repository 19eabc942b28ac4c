#include "agent/JsonText.h"

#include <cmath>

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
        return value.dump();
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

std::string encodeBase64(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        const unsigned n = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace pelmora
