#pragma once
// Three single-precision components (x, y, z), the position, rotation and scale of 3D values.
// JSON: [x, y, z].
//
// Single-precision members are written in their shortest decimal form (0.3, not
// 0.30000001192092896), which reads back to the same Float.

#include <type_traits>

#include "model/Json.h"

namespace pelmora {

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const Vector3&) const = default;
};

namespace json {

// The shortest decimal that reads back as `v`; a value that is not finite throws
// JsonEncodeError.
Json encodeFloat(float v);

// A number within the range of Float; a larger one fails instead of becoming infinite.
float decodeFloat(const Json& j);

// Writes one member, single-precision numbers in their shortest form.
template <class T>
void writeFloatAware(Json& j, const char* key, const T& v) {
    if constexpr (std::is_same_v<T, float>)
        j[key] = encodeFloat(v);
    else
        writeMember(j, key, v);
}

// Reads one member, single-precision numbers checked against their range.
template <class T>
void readFloatAware(const Json& j, const char* key, T& out) {
    if constexpr (std::is_same_v<T, float>) {
        double wide = 0;
        readMember(j, key, wide);  // presence, null and type first
        try {
            out = decodeFloat(j.at(key));
        } catch (const JsonDecodeError& e) {
            throw e.within(key);
        }
    } else {
        readMember(j, key, out);
    }
}

}  // namespace json

void to_json(Json& j, const Vector3& v);
void from_json(const Json& j, Vector3& v);
PELMORA_HASH(Vector3, x, y, z)

}  // namespace pelmora

#define PELMORA_JSON_WRITE_FLOAT_AWARE_(m) ::pelmora::json::writeFloatAware(j, #m, v.m);
#define PELMORA_JSON_READ_FLOAT_AWARE_(m) ::pelmora::json::readFloatAware(j, #m, v.m);

// PELMORA_RECORD for records with single-precision members.
#define PELMORA_FLOAT_RECORD(Type, ...)                                                         \
    inline void to_json(::pelmora::Json& j, const Type& v) {                                    \
        j = ::pelmora::Json::object();                                                          \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(PELMORA_JSON_WRITE_FLOAT_AWARE_, __VA_ARGS__)) \
    }                                                                                           \
    inline void from_json(const ::pelmora::Json& j, Type& v) {                                  \
        ::pelmora::json::requireObject(j);                                                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(PELMORA_JSON_READ_FLOAT_AWARE_, __VA_ARGS__))  \
    }                                                                                           \
    inline void hashInto(::pelmora::Hasher& h, const Type& v) {                                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(PELMORA_HASH_MEMBER_, __VA_ARGS__))            \
    }
