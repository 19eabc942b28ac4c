#pragma once
// A layer's named filter look: a look of the renderer's catalogue, by id, and how strongly
// it is mixed in. A layer without a look has no preset at all.

#include <string>

#include "model/JsonRecord.h"

namespace pelmora {

struct FilterPreset {
    std::string id;
    double intensity = 1;  // 0 none, 1 the full look; editors offer 0...1
    bool operator==(const FilterPreset&) const = default;
};
PELMORA_RECORD(FilterPreset)

}  // namespace pelmora
