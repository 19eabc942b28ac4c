#pragma once
// Three single-precision components (x, y, z), the position, rotation and scale of 3D values.
// JSON: [x, y, z].

#include "model/JsonRecord.h"

namespace pelmora {

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const Vector3&) const = default;
};

void to_json(Json& j, const Vector3& v);
void from_json(const Json& j, Vector3& v);
PELMORA_HASH(Vector3)

}  // namespace pelmora
