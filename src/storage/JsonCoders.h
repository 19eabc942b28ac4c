#pragma once
// The two JSON configurations of every file in the data folder (and of layers copied to the
// clipboard): one compact line with sorted keys, dates as ISO 8601 text in UTC with whole
// seconds, forward slashes escaped. Made fresh for each use; neither keeps state.

#include <string>
#include <string_view>

#include "model/Json.h"

namespace pelmora {

class JsonEncoder {
public:
    // The value's text. Throws JsonEncodeError when the value holds a number that JSON cannot
    // hold (infinite or not a number) or text that is not UTF-8: nothing is written then.
    template <class T>
    std::string encode(const T& value) const {
        return encodeJson(json::encode(value));
    }

    // The text of an already built document, with the same rules.
    std::string encodeJson(const Json& document) const;
};

class JsonDecoder {
public:
    // The value read from `text`. Throws JsonDecodeError for text that is not JSON, for a
    // value of another shape and for a date in any form but the ISO 8601 one.
    template <class T>
    T decode(std::string_view text) const {
        return json::decode<T>(json::parse(text));
    }
};

}  // namespace pelmora
