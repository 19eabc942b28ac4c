#pragma once
// The eight ready-made text looks of the text panels (design and montage), in panel order:
// each adds its words in a style whose sizes follow the shorter side of the canvas it is given.

#include <functional>
#include <string_view>
#include <vector>

#include "model/Geometry.h"
#include "model/TextStyle.h"

namespace pelmora {

struct TextCombo {
    std::string_view id;
    std::string_view text;
    std::function<TextStyle(Size canvas)> style;

    static const std::vector<TextCombo>& all();
    static const TextCombo* find(std::string_view id);
};

}  // namespace pelmora
