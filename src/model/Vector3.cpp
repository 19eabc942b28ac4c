#include "model/Vector3.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace pelmora {

namespace json {

Json encodeFloat(float v) {
    if (!std::isfinite(v))
        throw JsonEncodeError(std::string("Unable to encode Float.") +
                              (std::isnan(v) ? "nan" : "infinity") + " directly in JSON.");
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    double shortest = 0;
    std::from_chars(buffer, written.ptr, shortest);
    return encodeNumber(shortest);
}

float decodeFloat(const Json& j) {
    double v = decodeDouble(j);
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw JsonDecodeError(fmt::format("Parsed JSON number <{}> does not fit in Float.", v));
    return static_cast<float>(v);
}

}  // namespace json

void to_json(Json& j, const Vector3& v) {
    j = Json::array({json::encodeFloat(v.x), json::encodeFloat(v.y), json::encodeFloat(v.z)});
}

void from_json(const Json& j, Vector3& v) {
    if (!j.is_array()) json::throwTypeMismatch("Array<Float>", j);
    if (j.size() != 3)
        throw JsonDecodeError("Expected 3 values for a vector but found " +
                              std::to_string(j.size()) + ".");
    float* components[] = {&v.x, &v.y, &v.z};
    for (std::size_t i = 0; i < 3; ++i) {
        try {
            *components[i] = json::decodeFloat(j[i]);
        } catch (const JsonDecodeError& e) {
            throw e.within("[" + std::to_string(i) + "]");
        }
    }
}

}  // namespace pelmora
