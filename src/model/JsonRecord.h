#pragma once
// What a header needs to declare a document value's JSON and hash: the `Json` name (forward
// declared only), the decoding errors, enumeration name tables, keyed-enum cases, and the
// declaring macros. A record's header says PELMORA_RECORD(Type); its .cpp includes
// model/Json.h and defines the coders once with PELMORA_DEFINE_RECORD(Type, members...), so
// only the files that code JSON compile nlohmann's header and the coder templates.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/Hashing.h"

namespace pelmora {

using Json = nlohmann::json;

// A value could not be read. `what()` is the message alone (the texts callers show and
// compare); `path()` names where in the document it happened.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const std::string& message) : std::runtime_error(message) {}
    JsonDecodeError(const std::string& message, std::vector<std::string> path)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::vector<std::string>& path() const { return path_; }
    // "message (at a.b[2])" for logs and error reports.
    std::string describe() const;
    // The same error one level further out in the document.
    JsonDecodeError within(std::string key) const;

private:
    std::vector<std::string> path_;
};

// A value cannot be written (a number that is not finite).
class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Table of raw values for an enumeration without payload, in declaration order.
template <class E>
struct EnumNames;  // specialised by PELMORA_ENUM_NAMES: static constexpr std::array values

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::values;
};

// Every case of an enumeration, in declaration order.
template <NamedEnum E>
constexpr auto allCases() {
    std::array<E, EnumNames<E>::values.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

template <NamedEnum E>
constexpr std::string_view getRawValue(E e) {
    return EnumNames<E>::values[static_cast<std::size_t>(e)];
}

// The case whose raw value equals `text` exactly (case-sensitive), or none.
template <NamedEnum E>
constexpr std::optional<E> parseRawValue(std::string_view text) {
    const auto& values = EnumNames<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

namespace json {
// Codec<T>::encode / decode: strict conversion of one value (defined in model/Json.h).
template <class T, class = void>
struct Codec;
}  // namespace json

// A case name usable as a template argument.
template <std::size_t N>
struct CaseKey {
    char text[N]{};
    constexpr CaseKey(const char (&s)[N]) {  // NOLINT: implicit by design
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// A keyed-enum case with one unlabelled payload, written {"name":{"_0":payload}} (its coders
// are in model/Json.h).
template <CaseKey Name, class Payload>
struct UnlabelledCase {
    static constexpr std::string_view caseName = Name.view();
    Payload payload;
    bool operator==(const UnlabelledCase&) const = default;
};

template <CaseKey Name, class Payload>
void hashInto(Hasher& h, const UnlabelledCase<Name, Payload>& v) {
    hashMember(h, v.payload);
}

}  // namespace pelmora

// --- Member lists ------------------------------------------------------------------------

// PELMORA_FOR_EACH(m, a, b, c) is m(a) m(b) m(c), for up to 256 arguments.
#define PELMORA_PARENS_ ()
#define PELMORA_EXPAND_(...) PELMORA_EXPAND3_(PELMORA_EXPAND3_(PELMORA_EXPAND3_(PELMORA_EXPAND3_(__VA_ARGS__))))
#define PELMORA_EXPAND3_(...) PELMORA_EXPAND2_(PELMORA_EXPAND2_(PELMORA_EXPAND2_(PELMORA_EXPAND2_(__VA_ARGS__))))
#define PELMORA_EXPAND2_(...) PELMORA_EXPAND1_(PELMORA_EXPAND1_(PELMORA_EXPAND1_(PELMORA_EXPAND1_(__VA_ARGS__))))
#define PELMORA_EXPAND1_(...) __VA_ARGS__
#define PELMORA_FOR_EACH(macro, ...) __VA_OPT__(PELMORA_EXPAND_(PELMORA_FOR_EACH_STEP_(macro, __VA_ARGS__)))
#define PELMORA_FOR_EACH_STEP_(macro, first, ...) \
    macro(first) __VA_OPT__(PELMORA_FOR_EACH_AGAIN_ PELMORA_PARENS_(macro, __VA_ARGS__))
#define PELMORA_FOR_EACH_AGAIN_() PELMORA_FOR_EACH_STEP_

// --- Declaring records (in headers, in the type's namespace) -----------------------------

// JSON (member names as keys) and hashing of a plain struct; PELMORA_DEFINE_RECORD in the
// record's .cpp defines them.
#define PELMORA_RECORD(Type)                                 \
    void to_json(::pelmora::Json& j, const Type& v);         \
    void from_json(const ::pelmora::Json& j, Type& v);       \
    void hashInto(::pelmora::Hasher& h, const Type& v);

// Hashing alone, for records whose JSON is written by hand (PELMORA_DEFINE_HASH).
#define PELMORA_HASH(Type) void hashInto(::pelmora::Hasher& h, const Type& v);

// A case without payload, written as {} (PELMORA_DEFINE_EMPTY_RECORD).
#define PELMORA_EMPTY_RECORD(Type) PELMORA_RECORD(Type)

// A keyed enumeration: a struct whose one member `value` is a variant of case structs
// (PELMORA_DEFINE_KEYED_ENUM).
#define PELMORA_KEYED_ENUM(Type) PELMORA_RECORD(Type)

// --- Defining hashes (in a .cpp, in the type's namespace) --------------------------------

#define PELMORA_HASH_MEMBER_(m) ::pelmora::hashMember(h, v.m);

// Hashes the members in the order listed.
#define PELMORA_DEFINE_HASH(Type, ...)                                \
    void hashInto(::pelmora::Hasher& h, const Type& v) {              \
        PELMORA_FOR_EACH(PELMORA_HASH_MEMBER_, __VA_ARGS__)           \
    }

// --- Enumerations without payload --------------------------------------------------------

#define PELMORA_ENUM_NAME_(m) #m,

// Raw values equal to the case names, in declaration order. Use at namespace pelmora scope.
#define PELMORA_ENUM_NAMES(Type, ...)                                                      \
    template <>                                                                            \
    struct EnumNames<Type> {                                                               \
        static constexpr std::string_view typeName = #Type;                                \
        static constexpr auto values = std::to_array<std::string_view>(                    \
            {PELMORA_FOR_EACH(PELMORA_ENUM_NAME_, __VA_ARGS__)});                          \
    };
