#pragma once
// A clip being dragged on the paused preview: which clip, and a key for the state of
// everything else (a new key whenever anything but the clip changed).

#include <cstdint>

#include "model/Uuid.h"

namespace pelmora {

struct LiveClipEdit {
    Uuid clip;
    std::uint64_t key = 0;
    bool operator==(const LiveClipEdit&) const = default;
};

}  // namespace pelmora
