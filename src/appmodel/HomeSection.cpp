/*
 * Finds a section's title and symbol by using its enum value as an index into two parallel tables,
 * so both must list their entries in the enum's order.
 */
#include "appmodel/HomeSection.h"

#include <array>

namespace pelmora {
namespace {

constexpr std::array<std::string_view, 7> kTitles = {
    "Home", "Projects", "Templates", "Media", "Brand kit", "Video Factory", "Settings",
};
constexpr std::array<std::string_view, 7> kSymbols = {
    "house",       "folder", "rectangle.3.group",
    "photo.stack", "seal",   "square.stack.3d.forward.dottedline",
    "gearshape",
};
// Stops the build when a section is added without a title; the order of entries is not checked.
static_assert(kTitles.size() == EnumNames<HomeSection>::values.size());

}  // namespace

std::string_view getTitle(HomeSection section) {
    return kTitles[static_cast<std::size_t>(section)];
}

std::string_view getSymbol(HomeSection section) {
    return kSymbols[static_cast<std::size_t>(section)];
}

}  // namespace pelmora
