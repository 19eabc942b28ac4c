#pragma once
// A value written to JSON text and read back, as a project file does, and the errors of
// reading one.

#include <string>

#include "model/Json.h"

namespace pelmora::testing {

template <class T>
T throughText(const T& v) {
    return json::decode<T>(json::parse(json::dump(json::encode(v))));
}

// The message of reading `text` as a T ("no error" when it reads); with the path where it
// happened when `withPath`.
template <class T>
std::string decodeError(const Json& value, bool withPath = false) {
    try {
        json::decode<T>(value);
    } catch (const JsonDecodeError& e) {
        return withPath ? e.describe() : e.what();
    }
    return "no error";
}

template <class T>
std::string decodeError(const std::string& text, bool withPath = false) {
    try {
        return decodeError<T>(json::parse(text), withPath);
    } catch (const JsonDecodeError& e) {  // text that is no JSON
        return withPath ? e.describe() : e.what();
    }
}

template <class T>
std::string decodeError(const char* text, bool withPath = false) {
    return decodeError<T>(std::string(text), withPath);
}

}  // namespace pelmora::testing
