#pragma once
// A styled span of a text, such as a caption's spoken word: its own colour, a rounded box
// behind it, or a fill painted over its glyphs.

#include <cstdint>
#include <optional>

#include "model/Fill.h"
#include "model/RGBA.h"

namespace pelmora {

struct TextRange {
    std::int64_t location = 0;  // UTF-16 units of the text as laid out (after upper-casing)
    std::int64_t length = 0;
    std::int64_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

struct ActiveWord {
    TextRange range;
    std::optional<RGBA> color;  // the span's text colour
    std::optional<RGBA> box;    // a rounded box behind the span
    std::optional<Fill> fill;   // paints the span's glyphs over the normal text
    bool operator==(const ActiveWord&) const = default;
};

}  // namespace pelmora
