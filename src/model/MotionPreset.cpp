/*
 * Answers questions about a motion preset from one constant table whose row number is the enum
 * value. The title, duration and family getters share a bounds-checked lookup that gives null for
 * a value outside the table, and each then supplies its own fallback. The zoom test compares
 * values directly and needs no row.
 */
#include "model/MotionPreset.h"

#include <array>

namespace pelmora {

namespace {

using Family = MotionPresetFamily;

struct Entry {
    std::string_view title;
    double defaultDuration;
    Family family;
};

// Rows must stand in the order of MotionPreset, since position alone links the two: blur has value
// 10 and so reads row 10, titled "Focus".
constexpr std::array<Entry, 46> table{{
    {"None", 0, Family::essential},         {"Fade", 0.5, Family::essential},
    {"Pop", 0.7, Family::energetic},        {"Bounce", 0.7, Family::energetic},
    {"Slide up", 0.7, Family::essential},   {"Slide down", 0.7, Family::essential},
    {"Slide left", 0.7, Family::essential}, {"Slide right", 0.7, Family::essential},
    {"Zoom in", 0.7, Family::essential},    {"Zoom out", 0.7, Family::essential},
    {"Focus", 0.7, Family::essential},      {"Drop", 0.8, Family::energetic},
    {"Spin", 0.8, Family::energetic},       {"Swing", 0.8, Family::energetic},
    {"Stretch", 0.7, Family::energetic},    {"Flicker", 0.8, Family::effects},
    {"Glitch", 0.8, Family::effects},       {"Wipe", 0.7, Family::reveal},
    {"Reveal up", 0.7, Family::reveal},     {"Whip", 0.45, Family::energetic},
    {"Flip 3D", 0.8, Family::energetic},    {"Punch in", 0.7, Family::energetic},
    {"Skew slide", 0.7, Family::energetic}, {"Iris", 0.7, Family::reveal},
    {"Elastic", 0.8, Family::energetic},    {"Slam", 0.45, Family::energetic},
    {"Pixelate", 0.7, Family::effects},     {"Shatter", 0.9, Family::effects},
    {"Typewriter", 1.0, Family::reveal},    {"Letter fade", 0.9, Family::letters},
    {"Letter rise", 0.9, Family::letters},  {"Word by word", 0.9, Family::letters},
    {"Wave", 0.9, Family::letters},         {"Cascade", 0.9, Family::letters},
    {"Converge", 0.9, Family::letters},     {"Decode", 1.0, Family::effects},
    {"Neon on", 1.0, Family::effects},      {"Line reveal", 1.1, Family::letters},
    {"Blur in", 1.1, Family::letters},      {"Tracking in", 1.1, Family::letters},
    {"Flip up", 0.9, Family::letters},      {"Spring", 0.9, Family::letters},
    {"Kinetic", 1.1, Family::letters},      {"Shimmer", 1.1, Family::letters},
    {"Slide words", 1.1, Family::letters},  {"Count up", 1.2, Family::letters},
}};
// Catches a preset added without a row, or a row without a preset; two swapped rows would still
// compile.
static_assert(table.size() == EnumNames<MotionPreset>::values.size());

const Entry* entry(MotionPreset preset) {
    // A negative value turns into a huge unsigned number here, so the single upper-bound test
    // rejects it too.
    auto i = static_cast<std::size_t>(preset);
    return i < table.size() ? &table[i] : nullptr;
}

}  // namespace

std::string_view getTitle(MotionPreset preset) {
    auto e = entry(preset);
    return e ? e->title : std::string_view{};
}

double getDefaultDuration(MotionPreset preset) {
    auto e = entry(preset);
    // An unknown preset lasts 0.7 seconds, unlike none, whose own row gives 0.
    return e ? e->defaultDuration : 0.7;
}

bool isZoom(MotionPreset preset) {
    return preset == MotionPreset::zoomIn || preset == MotionPreset::zoomOut;
}

MotionPresetFamily getFamily(MotionPreset preset) {
    auto e = entry(preset);
    return e ? e->family : Family::essential;
}

}  // namespace pelmora
