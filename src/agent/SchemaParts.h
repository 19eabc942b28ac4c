#pragma once
// The pieces every family's published schemas are made of: argument types, choice lists built
// from enumerations in their declaration order, and lists of names joined for descriptions.

#include <string>
#include <string_view>
#include <vector>

#include "model/Json.h"

namespace pelmora::SchemaParts {

// "a, b, c".
template <class Names>
std::string join(const Names& names) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// The raw names of an enumeration's cases, in declaration order.
template <class E>
std::vector<std::string_view> namesOf() {
    const auto& values = EnumNames<E>::values;
    return {values.begin(), values.end()};
}

inline Json list(const std::vector<std::string_view>& names) {
    Json values = Json::array();
    for (std::string_view name : names) values.push_back(std::string(name));
    return values;
}

inline Json string() {
    return {{"type", "string"}};
}
inline Json string(std::string_view description) {
    return {{"type", "string"}, {"description", std::string(description)}};
}
inline Json choice(const std::vector<std::string_view>& values) {
    return {{"type", "string"}, {"enum", list(values)}};
}
inline Json number() {
    return {{"type", "number"}};
}
inline Json integer() {
    return {{"type", "integer"}};
}
inline Json flag() {
    return {{"type", "boolean"}};
}
inline Json object() {
    return {{"type", "object"}};
}
inline Json strings() {
    return {{"type", "array"}, {"items", {{"type", "string"}}}};
}
inline Json numbers() {
    return {{"type", "array"}, {"items", number()}};
}
inline Json numberLists() {
    return {{"type", "array"}, {"items", numbers()}};
}

}  // namespace pelmora::SchemaParts
