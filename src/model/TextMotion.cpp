/*
 * Looks up display titles for text units and orders by enum value, giving an empty title for a
 * value outside the table.
 */
#include "model/TextMotion.h"

#include <array>

namespace pelmora {

namespace {
constexpr std::array<std::string_view, 3> unitTitles{"Letters", "Words", "Lines"};
constexpr std::array<std::string_view, 5> orderTitles{
    "First to last", "Last to first", "From the middle", "From the edges", "Random"};
// Stops the build when an enumerator is added without a title; the order of the titles must still
// be matched by hand.
static_assert(unitTitles.size() == EnumNames<TextUnit>::values.size());
static_assert(orderTitles.size() == EnumNames<TextOrder>::values.size());
}  // namespace

std::string_view getTitle(TextUnit unit) {
    auto i = static_cast<std::size_t>(unit);
    return i < unitTitles.size() ? unitTitles[i] : std::string_view{};
}

std::string_view getTitle(TextOrder order) {
    auto i = static_cast<std::size_t>(order);
    return i < orderTitles.size() ? orderTitles[i] : std::string_view{};
}

}  // namespace pelmora
