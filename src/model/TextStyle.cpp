/*
 * Supplies the font weight titles and the JSON records of the text types.
 */
#include "model/TextStyle.h"
#include "model/Json.h"

#include <array>

namespace pelmora {

std::string_view getTitle(FontWeight weight) {
    static constexpr std::array<std::string_view, 7> titles{
        "Light", "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black"};
    // The index is not checked, so weight must be a declared enumerator, and the titles must stay
    // in the enum's order.
    return titles[static_cast<std::size_t>(weight)];
}

PELMORA_DEFINE_RECORD(TextStyle, fontName, weight, italic, size, fill, alignment, letterSpacing,
                      lineHeight, uppercase, underline, strokeColor, strokeWidth, highlight,
                      highlightPadding, highlightRadius)
PELMORA_DEFINE_RECORD(TextContent, text, style)

}  // namespace pelmora
