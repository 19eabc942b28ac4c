/*
 * Gives each transition kind its title, from a table indexed by enum value, and its fallback
 * length, from a switch.
 */
#include "model/TransitionKind.h"
#include "model/TransitionDuration.h"

#include <array>

namespace pelmora {

namespace {
constexpr std::array<std::string_view, 17> titles{
    "Dip to black", "Crossfade", "Slide",        "Slide up", "Zoom",    "Flash",
    "Blur",         "Whip pan",  "Zoom through", "Spin",     "Push",    "Glitch",
    "Wipe",         "Iris",      "Light leak",   "Shatter",  "Pixelate"};
// Catches a missing title at build time, but not titles in the wrong order.
static_assert(titles.size() == EnumNames<TransitionKind>::values.size());
}  // namespace

std::string_view getTitle(TransitionKind kind) {
    auto i = static_cast<std::size_t>(kind);
    // A value outside the table yields an empty title.
    return i < titles.size() ? titles[i] : std::string_view{};
}

double getDefaultDuration(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::whip:
        case TransitionKind::glitch:
            return 0.35;
        case TransitionKind::zoomThrough:
        case TransitionKind::spin:
        case TransitionKind::push:
            return 0.5;
        case TransitionKind::lightLeak:
            return 0.8;
        case TransitionKind::shatter:
            return 0.7;
        // Kinds not listed above, such as a newly added one, take this value without a compiler
        // warning.
        default:
            return 0.4;
    }
}

}  // namespace pelmora
