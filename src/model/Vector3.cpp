/*
 * Converts a vector to and from a JSON array of exactly three numbers and defines its hash over
 * the same three components.
 */
#include "model/Vector3.h"

#include "model/Json.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace pelmora {

void to_json(Json& j, const Vector3& v) {
    j = Json::array({json::encodeFloat(v.x), json::encodeFloat(v.y), json::encodeFloat(v.z)});
}

void from_json(const Json& j, Vector3& v) {
    if (!j.is_array()) json::throwTypeMismatch("Array<Float>", j);
    if (j.size() != 3)
        throw JsonDecodeError("Expected 3 values for a vector but found " +
                              std::to_string(j.size()) + ".");
    // Components are assigned as they are decoded, so a failure at [1] leaves x already changed.
    float* components[] = {&v.x, &v.y, &v.z};
    for (std::size_t i = 0; i < 3; ++i) {
        try {
            *components[i] = json::decodeFloat(j[i]);
        } catch (const JsonDecodeError& e) {
            // Adds the index to the error, so that it tells which component failed.
            throw e.within("[" + std::to_string(i) + "]");
        }
    }
}

PELMORA_DEFINE_HASH(Vector3, x, y, z)

}  // namespace pelmora
