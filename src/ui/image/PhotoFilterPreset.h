#pragma once
// The photo filter's named colours, in the order the chips show them.

#include <string_view>
#include <vector>

#include "model/RGBA.h"

namespace pelmora::PhotoFilterPreset {

struct Preset {
    std::string_view name;
    RGBA color;
};

const std::vector<Preset>& presets();

}  // namespace pelmora::PhotoFilterPreset
