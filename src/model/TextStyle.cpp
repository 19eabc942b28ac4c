#include "model/TextStyle.h"

#include <array>

namespace pelmora {

std::string_view getTitle(FontWeight weight) {
    static constexpr std::array<std::string_view, 7> titles{
        "Light", "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black"};
    return titles[static_cast<std::size_t>(weight)];
}

}  // namespace pelmora
