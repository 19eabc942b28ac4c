#include "state/BrandKit.h"

namespace pelmora {
namespace {

constexpr const char* kDefaultFont = "Helvetica Neue";

TextStyle makeBrandStyle(std::string fontName, FontWeight weight, double size, RGBA color) {
    TextStyle style;
    style.fontName = std::move(fontName);
    style.weight = weight;
    style.italic = false;
    style.size = size;
    style.fill = Fill::color(color);
    style.alignment = TextAlign::center;
    style.letterSpacing = 0;
    style.lineHeight = 1.1;
    style.uppercase = false;
    style.underline = false;
    style.strokeColor = std::nullopt;
    style.strokeWidth = 0;
    style.highlight = std::nullopt;
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

}  // namespace

TextStyle BrandKit::makeHeadingStyle() const {
    return makeBrandStyle(headingFont.value_or(kDefaultFont), FontWeight::black, 140,
                          colors.empty() ? RGBA{1, 1, 1, 1} : colors[0]);
}

TextStyle BrandKit::makeBodyStyle() const {
    return makeBrandStyle(bodyFont.value_or(headingFont.value_or(kDefaultFont)),
                          FontWeight::regular, 44,
                          colors.size() < 2 ? RGBA{1, 1, 1, 1} : colors[1]);
}

}  // namespace pelmora
