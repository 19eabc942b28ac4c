#pragma once
// The words (French and English, lower case, accents dropped) that call for each of the five
// symbolic 3D icons; the script cards and the talk cues read the same table.

#include <string_view>
#include <vector>

#include "model/Object3D.h"

namespace pelmora {

template <class Value>
struct KeywordRow {
    Value value;
    std::vector<std::string_view> words;
};

const std::vector<KeywordRow<Primitive3D>>& iconWordRows();

}  // namespace pelmora
