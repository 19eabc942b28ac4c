#pragma once
// How the text of a text layer or a caption is set, and a text paired with its style.
// Size-relative members (letterSpacing, strokeWidth, highlightPadding, highlightRadius) are
// fractions of `size`; laying out and drawing the text is the renderer's work.

#include <optional>
#include <string>
#include <string_view>

#include "model/Fill.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"

namespace pelmora {

enum class FontWeight { light, regular, medium, semibold, bold, heavy, black };
PELMORA_ENUM_NAMES(FontWeight, light, regular, medium, semibold, bold, heavy, black)

std::string_view getTitle(FontWeight weight);

enum class TextAlign { leading, center, trailing };
PELMORA_ENUM_NAMES(TextAlign, leading, center, trailing)

struct TextStyle {
    std::string fontName = "Helvetica Neue";
    FontWeight weight = FontWeight::bold;
    bool italic = false;
    double size = 96;  // page pixels
    Fill fill = Fill::color(RGBA{1, 1, 1, 1});
    TextAlign alignment = TextAlign::center;
    double letterSpacing = 0;
    double lineHeight = 1.1;  // multiple of the font's natural line height
    bool uppercase = false;   // display only: the stored text keeps its case
    bool underline = false;
    std::optional<RGBA> strokeColor;  // absent: no glyph outline
    double strokeWidth = 0;
    std::optional<RGBA> highlight;  // absent: no box behind the lines
    double highlightPadding = 0.25;
    double highlightRadius = 0.2;

    bool operator==(const TextStyle&) const = default;
};
PELMORA_RECORD(TextStyle)

struct TextContent {
    std::string text;  // lines separated by line breaks
    TextStyle style;

    bool operator==(const TextContent&) const = default;
};
PELMORA_RECORD(TextContent)

}  // namespace pelmora
