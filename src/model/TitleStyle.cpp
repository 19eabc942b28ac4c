/*
 * Overrides selected members of a default TextStyle, so the others follow any change to its
 * defaults.
 */
#include "model/TitleStyle.h"

namespace pelmora {

TextStyle makeTitleStyle(double size) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.size = size;
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    style.alignment = TextAlign::center;
    return style;
}

}  // namespace pelmora
