/*
 * Builds a fixed table of named colours on first use and hands out a reference to it.
 */
#include "ui/image/PhotoFilterPreset.h"

namespace pelmora::PhotoFilterPreset {
namespace {

// Scales bytes to 0 to 1 with full opacity: 236 becomes about 0.925.
RGBA bytesColour(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

}  // namespace

const std::vector<Preset>& presets() {
    // Static, so the returned reference stays valid.
    static const std::vector<Preset> list{
        {"Warming (85)", bytesColour(236, 138, 0)},   {"Warming (81)", bytesColour(235, 177, 19)},
        {"Cooling (80)", bytesColour(0, 109, 255)},   {"Cooling (82)", bytesColour(0, 181, 255)},
        {"Sepia", bytesColour(172, 122, 51)},         {"Deep Emerald", bytesColour(0, 140, 0)},
        {"Violet", bytesColour(160, 0, 255)},         {"Underwater", bytesColour(0, 194, 177)},
    };
    return list;
}

}  // namespace pelmora::PhotoFilterPreset
