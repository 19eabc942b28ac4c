#pragma once
// The ready-made looks a layer's `filter` preset names, and their application at an
// intensity. The ids are stored in project files and matched exactly.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilterPreset.h"
#include "platform/imaging/Image.h"

namespace pelmora {

struct FilterLook {
    std::string id;
    std::string name;
    std::function<Image(const Image&)> recipe;
    // The look lays film grain, which moves with the frame being drawn.
    bool grainy = false;

    // The eighteen looks in the order pickers list them.
    static const std::vector<FilterLook>& all();
    // The first look whose id equals the text, or none.
    static const FilterLook* find(std::string_view id);
};

// The preset's look mixed in by its intensity: no preset, an unknown id or an intensity of 0
// or less return the image itself; 1 or more the look alone (cropped to the image's extent).
Image applyLook(const std::optional<FilterPreset>& preset, const Image& image);

}  // namespace pelmora
