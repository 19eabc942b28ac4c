#include "model/TransitionKind.h"

#include <array>

namespace pelmora {

namespace {
constexpr std::array<std::string_view, 17> titles{
    "Dip to black", "Crossfade", "Slide",        "Slide up", "Zoom",    "Flash",
    "Blur",         "Whip pan",  "Zoom through", "Spin",     "Push",    "Glitch",
    "Wipe",         "Iris",      "Light leak",   "Shatter",  "Pixelate"};
static_assert(titles.size() == EnumNames<TransitionKind>::values.size());
}  // namespace

std::string_view getTitle(TransitionKind kind) {
    auto i = static_cast<std::size_t>(kind);
    return i < titles.size() ? titles[i] : std::string_view{};
}

}  // namespace pelmora
