#pragma once
// The strict JSON coding every document value uses. Headers that only declare records include
// model/JsonRecord.h; the .cpp files that define or use the coders include this one.
//
// Records list their members once, where their coders are defined (PELMORA_DEFINE_RECORD);
// the member types decide the rules: a std::optional member is written only when present and
// reads a missing key or null as absent, every other member is required. Scalars are read
// strictly: a Boolean is never a number, a fractional number never an integer. Enumerations
// without payload are their raw value (PELMORA_ENUM_NAMES); enumerations with payload are a
// std::variant of case structs, each naming its JSON key in `caseName`, written in the keyed
// form {"case":{...}}.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Hashing.h"
#include "model/JsonRecord.h"

namespace pelmora {

namespace json {

std::string typeName(const Json& j);
[[noreturn]] void throwTypeMismatch(std::string_view expected, const Json& found);
[[noreturn]] void throwMissingKey(std::string_view key);

// Parses text; malformed text throws JsonDecodeError.
Json parse(std::string_view text);
// Text from outside (a request body, a service's answer): its value, or none when it is not
// JSON or nests deeper than maxDepth. Never throws.
std::optional<Json> tryParse(std::string_view text);
// Compact text with keys in sorted order.
std::string dump(const Json& j);
// Indented text with keys in sorted order.
std::string dumpPretty(const Json& j);

void requireObject(const Json& j);

// Codec<T>::encode / decode: strict conversion of one value. Records and keyed enums use
// their ADL to_json / from_json.
template <class T, class>
struct Codec {
    // Built into a finished Json so that a throwing member write frees what was built.
    static Json encode(const T& v) {
        Json j;
        nlohmann::adl_serializer<T>::to_json(j, v);
        return j;
    }
    static T decode(const Json& j) {
        T v{};
        from_json(j, v);
        return v;
    }
};

Json encodeNumber(double v);
double decodeDouble(const Json& j);
// Single precision: written as the shortest decimal that reads back to the same float (0.3,
// not 0.30000001192092896); a number beyond the float range fails instead of becoming infinite.
Json encodeFloat(float v);
float decodeFloat(const Json& j);
std::int64_t decodeInt64(const Json& j);

template <>
struct Codec<double> {
    static Json encode(double v) { return encodeNumber(v); }
    static double decode(const Json& j) { return decodeDouble(j); }
};

template <>
struct Codec<float> {
    static Json encode(float v) { return encodeFloat(v); }
    static float decode(const Json& j) { return decodeFloat(j); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json encode(T v) { return Json(static_cast<std::int64_t>(v)); }
    static T decode(const Json& j) {
        std::int64_t v = decodeInt64(j);
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            static_cast<std::uint64_t>(v) >
                static_cast<std::uint64_t>(std::numeric_limits<T>::max()) ||
            (std::is_unsigned_v<T> && v < 0))
            throw JsonDecodeError("Parsed JSON number <" + std::to_string(v) +
                                  "> does not fit in the integer type.");
        return static_cast<T>(v);
    }
};

template <>
struct Codec<bool> {
    static Json encode(bool v) { return Json(v); }
    static bool decode(const Json& j) {
        if (!j.is_boolean()) throwTypeMismatch("Bool", j);
        return j.get<bool>();
    }
};

template <>
struct Codec<std::string> {
    static Json encode(const std::string& v) { return Json(v); }
    static std::string decode(const Json& j) {
        if (!j.is_string()) throwTypeMismatch("String", j);
        return j.get<std::string>();
    }
};

template <NamedEnum E>
struct Codec<E> {
    static Json encode(E v) { return Json(std::string(getRawValue(v))); }
    static E decode(const Json& j) {
        if (!j.is_string()) throwTypeMismatch("String", j);
        const auto& text = j.get_ref<const std::string&>();
        if (auto e = parseRawValue<E>(text)) return *e;
        throw JsonDecodeError("Cannot initialize " + std::string(EnumNames<E>::typeName) +
                              " from invalid String value " + text);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json encode(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::encode(e));
        return a;
    }
    static std::vector<T> decode(const Json& j) {
        if (!j.is_array()) throwTypeMismatch("Array", j);
        std::vector<T> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                out.push_back(Codec<T>::decode(j[i]));
            } catch (const JsonDecodeError& e) {
                throw e.within("[" + std::to_string(i) + "]");
            }
        }
        return out;
    }
};

// A list the model gives a fixed length: exactly N elements, never more or fewer.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
    static Json encode(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::encode(e));
        return a;
    }
    static std::array<T, N> decode(const Json& j) {
        if (!j.is_array()) throwTypeMismatch("Array", j);
        if (j.size() != N)
            throw JsonDecodeError("Expected an array of " + std::to_string(N) +
                                  " numbers but found " + std::to_string(j.size()) + " elements.");
        std::array<T, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            try {
                out[i] = Codec<T>::decode(j[i]);
            } catch (const JsonDecodeError& e) {
                throw e.within("[" + std::to_string(i) + "]");
            }
        }
        return out;
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static Json encode(const std::optional<T>& v) { return v ? Codec<T>::encode(*v) : Json(); }
    static std::optional<T> decode(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return Codec<T>::decode(j);
    }
};

template <class T>
Json encode(const T& v) {
    return Codec<T>::encode(v);
}

template <class T>
T decode(const Json& j) {
    return Codec<T>::decode(j);
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Writes one member: optional members only when present.
template <class T>
void writeMember(Json& j, const char* key, const T& v) {
    if constexpr (IsOptional<T>::value) {
        if (v) j[key] = Codec<typename T::value_type>::encode(*v);
    } else {
        j[key] = Codec<T>::encode(v);
    }
}

// Reads one member: a missing key or null is absent for optional members and an error
// for every other member.
template <class T>
void readMember(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if constexpr (IsOptional<T>::value) {
        if (it == j.end() || it->is_null()) {
            out = std::nullopt;
            return;
        }
    } else {
        if (it == j.end()) throwMissingKey(key);
        if (it->is_null())
            throw JsonDecodeError(
                "Expected a value for key \"" + std::string(key) + "\" but found null instead.",
                {key});
    }
    try {
        out = Codec<T>::decode(*it);
    } catch (const JsonDecodeError& e) {
        throw e.within(key);
    }
}

// Reads a member that takes `fallback` when its key is missing or null (for the few
// records whose absent keys take the value of their neutral instance).
template <class T>
void readMemberOr(const Json& j, const char* key, T& out, const T& fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        out = fallback;
        return;
    }
    readMember(j, key, out);
}

template <class T>
T require(const Json& j, const char* key) {
    T v{};
    readMember(j, key, v);
    return v;
}

// Keyed-enum form: of the object's keys only the known case names count, and exactly one
// must be there. Returns its index in `caseNames` and its (object) value.
std::pair<std::size_t, const Json*> readKeyedCase(const Json& j,
                                                  std::span<const std::string_view> caseNames);

template <class T>
concept KeyedCase = requires {
    T::caseName;
};

template <KeyedCase... Cases>
Json encodeKeyed(const std::variant<Cases...>& v) {
    return std::visit(
        [](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            Json body = Codec<C>::encode(c);
            Json j = Json::object();
            j[std::string(C::caseName)] = std::move(body);
            return j;
        },
        v);
}

template <KeyedCase... Cases>
void decodeKeyed(const Json& j, std::variant<Cases...>& out) {
    static constexpr std::array<std::string_view, sizeof...(Cases)> names{Cases::caseName...};
    auto [index, body] = readKeyedCase(j, names);
    using Decoder = std::variant<Cases...> (*)(const Json&);
    static constexpr std::array<Decoder, sizeof...(Cases)> decoders{
        +[](const Json& b) { return std::variant<Cases...>(Codec<Cases>::decode(b)); }...};
    try {
        out = decoders[index](*body);
    } catch (const JsonDecodeError& e) {
        throw e.within(std::string(names[index]));
    }
}

}  // namespace json

// The coders of UnlabelledCase (model/JsonRecord.h).
template <CaseKey Name, class Payload>
void to_json(Json& j, const UnlabelledCase<Name, Payload>& v) {
    j = Json::object();
    json::writeMember(j, "_0", v.payload);
}

template <CaseKey Name, class Payload>
void from_json(const Json& j, UnlabelledCase<Name, Payload>& v) {
    json::readMember(j, "_0", v.payload);
}

}  // namespace pelmora

// --- Defining records (in the record's .cpp, in its namespace) ---------------------------

#define PELMORA_JSON_WRITE_MEMBER_(m) ::pelmora::json::writeMember(j, #m, v.m);
#define PELMORA_JSON_READ_MEMBER_(m) ::pelmora::json::readMember(j, #m, v.m);

// JSON (member names as keys, in the order listed) and hashing of a record declared with
// PELMORA_RECORD.
#define PELMORA_DEFINE_RECORD(Type, ...)                                  \
    void to_json(::pelmora::Json& j, const Type& v) {                     \
        j = ::pelmora::Json::object();                                    \
        PELMORA_FOR_EACH(PELMORA_JSON_WRITE_MEMBER_, __VA_ARGS__)         \
    }                                                                     \
    void from_json(const ::pelmora::Json& j, Type& v) {                   \
        ::pelmora::json::requireObject(j);                                \
        PELMORA_FOR_EACH(PELMORA_JSON_READ_MEMBER_, __VA_ARGS__)          \
    }                                                                     \
    PELMORA_DEFINE_HASH(Type, __VA_ARGS__)

// A case without payload: written as {} and read from any object.
#define PELMORA_DEFINE_EMPTY_RECORD(Type)                  \
    void to_json(::pelmora::Json& j, const Type&) {        \
        j = ::pelmora::Json::object();                     \
    }                                                      \
    void from_json(const ::pelmora::Json& j, Type&) {      \
        ::pelmora::json::requireObject(j);                 \
    }                                                      \
    void hashInto(::pelmora::Hasher&, const Type&) {}

// A keyed enumeration declared with PELMORA_KEYED_ENUM.
#define PELMORA_DEFINE_KEYED_ENUM(Type)                       \
    void to_json(::pelmora::Json& j, const Type& v) {         \
        j = ::pelmora::json::encodeKeyed(v.value);            \
    }                                                         \
    void from_json(const ::pelmora::Json& j, Type& v) {       \
        ::pelmora::json::decodeKeyed(j, v.value);             \
    }                                                         \
    void hashInto(::pelmora::Hasher& h, const Type& v) {      \
        ::pelmora::hashMember(h, v.value);                    \
    }
