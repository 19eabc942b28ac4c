#pragma once
// The names the pages of a carousel are written under when exported as pictures.

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora {

// "B 01.png": the base name, a blank, the page's 1-based number in at least two digits, a
// dot and the extension; `index` counts from 0.
std::string carouselPageFileName(std::string_view base, std::size_t index,
                                 std::string_view extension);

}  // namespace pelmora
