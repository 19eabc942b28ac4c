#pragma once
// A value written to JSON text and read back, as a project file does.

#include "model/Json.h"

namespace pelmora::testing {

template <class T>
T throughText(const T& v) {
    return json::decode<T>(json::parse(json::dump(json::encode(v))));
}

}  // namespace pelmora::testing
