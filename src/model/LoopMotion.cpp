/*
 * Gives each loop motion its display title, found by the enumeration value.
 */
#include "model/LoopMotion.h"

#include <array>

namespace pelmora {

namespace {
constexpr std::array<std::string_view, 11> titles{"None",  "Pulse",     "Float", "Shake",
                                                  "Swing", "Heartbeat", "Jelly", "Flicker",
                                                  "Wave",  "Rainbow",   "Spin"};
// Stops the build when the counts differ; a wrong order would still pass.
static_assert(titles.size() == EnumNames<LoopMotion>::values.size());
}  // namespace

std::string_view getTitle(LoopMotion loop) {
    auto i = static_cast<std::size_t>(loop);
    // A value outside the table gives an empty title.
    return i < titles.size() ? titles[i] : std::string_view{};
}

}  // namespace pelmora
