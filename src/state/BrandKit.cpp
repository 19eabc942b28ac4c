/*
 * Turns the kit's fonts and colours into heading and body text styles, falling back to Helvetica
 * Neue and white, and defines the record that carries the kit to and from JSON.
 */
#include "state/BrandKit.h"

#include "model/Json.h"

namespace pelmora {
namespace {

constexpr const char* kDefaultFont = "Helvetica Neue";

TextStyle makeBrandStyle(std::string fontName, FontWeight weight, double size, RGBA color) {
    // A new text style's values but for the font, weight, size and colour.
    TextStyle style;
    style.fontName = std::move(fontName);
    style.weight = weight;
    style.size = size;
    style.fill = Fill::color(color);
    return style;
}

}  // namespace

TextStyle BrandKit::makeHeadingStyle() const {
    return makeBrandStyle(headingFont.value_or(kDefaultFont), FontWeight::black, 140,
                          colors.empty() ? RGBA{1, 1, 1, 1} : colors[0]);
}

// Reads `colors[1]` only when it exists, so a kit with one colour gives white body text, not the
// heading's colour.
TextStyle BrandKit::makeBodyStyle() const {
    return makeBrandStyle(bodyFont.value_or(headingFont.value_or(kDefaultFont)),
                          FontWeight::regular, 44,
                          colors.size() < 2 ? RGBA{1, 1, 1, 1} : colors[1]);
}

PELMORA_DEFINE_RECORD(BrandKit, name, colors, headingFont, bodyFont, logos, handle)

}  // namespace pelmora
