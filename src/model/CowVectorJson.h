#pragma once
// The JSON coder of the document's shared lists: an array, like std::vector.

#include "model/CowVector.h"
#include "model/Json.h"

namespace pelmora::json {

template <class T>
struct Codec<CowVector<T>> {
    static Json encode(const CowVector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::encode(e));
        return a;
    }
    static CowVector<T> decode(const Json& j) {
        return CowVector<T>(Codec<std::vector<T>>::decode(j));
    }
};

}  // namespace pelmora::json
