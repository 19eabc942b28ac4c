/*
 * Builds a fixed list of text looks, each pairing sample words with a function that makes a style
 * from a canvas size. The list is made once, on first use, and callers share it by reference. No
 * font size is stored: it is worked out when a caller passes its canvas, so a small preview and a
 * large page get the same proportions. The looks start from one base style and override only what
 * sets them apart.
 */
#include "ui/design/TextCombo.h"

#include <algorithm>
#include <string>

namespace pelmora {

namespace {

// Turns a channel on the 0 to 255 scale into the 0 to 1 range RGBA is given here: 255 gives 1, 214
// about 0.84.
constexpr double comboByte(double value) { return value / 255; }

// The base style of the text panels with a family, weight and size.
TextStyle comboStyle(std::string family, FontWeight weight, double size) {
    TextStyle style;
    style.fontName = std::move(family);
    style.weight = weight;
    style.size = size;
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    style.alignment = TextAlign::center;
    return style;
}

// Sizing by the shorter side gives portrait and landscape the same text: 1080 × 1920 and 1920 ×
// 1080 both yield 1080, so a factor of 0.08 means 86.4.
double shorterSide(Size canvas) { return std::min(canvas.width, canvas.height); }

}  // namespace

const std::vector<TextCombo>& TextCombo::all() {
    // Never changed after it is built, so pointers and references to its entries stay valid; the
    // tiles and the text panel keep such references.
    static const std::vector<TextCombo> combos = {
        {"tiktok", "WAIT FOR IT",
         [](Size c) {
             TextStyle s = comboStyle("Avenir Next", FontWeight::heavy, 0.08 * shorterSide(c));
             s.uppercase = true;
             s.strokeColor = RGBA{0, 0, 0, 1};
             s.strokeWidth = 0.08;
             return s;
         }},
        {"neon", "Neon",
         [](Size c) {
             TextStyle s = comboStyle("SF Pro Rounded", FontWeight::bold, 0.12 * shorterSide(c));
             s.fill = Fill::color(RGBA{comboByte(224), comboByte(242), comboByte(254), 1});
             return s;
         }},
        {"galaxy", "Galaxy",
         [](Size c) {
             TextStyle s = comboStyle("Futura", FontWeight::bold, 0.12 * shorterSide(c));
             s.fill = Fill::linear({{RGBA{comboByte(34), comboByte(211), comboByte(238), 1}, 0},
                                    {RGBA{comboByte(139), comboByte(92), comboByte(246), 1}, 1}},
                                   0);
             return s;
         }},
        {"label", "New",
         [](Size c) {
             TextStyle s = comboStyle("Avenir Next", FontWeight::bold, 0.06 * shorterSide(c));
             s.uppercase = true;
             s.highlight = RGBA{comboByte(239), comboByte(68), comboByte(68), 1};
             return s;
         }},
        {"serif", "Elegance",
         [](Size c) {
             TextStyle s = comboStyle("Didot", FontWeight::regular, 0.11 * shorterSide(c));
             s.italic = true;
             return s;
         }},
        {"impact", "WOW",
         [](Size c) {
             TextStyle s = comboStyle("Impact", FontWeight::black, 0.18 * shorterSide(c));
             s.fill = Fill::color(RGBA{1, comboByte(214), comboByte(10), 1});
             s.strokeColor = RGBA{0, 0, 0, 1};
             s.strokeWidth = 0.06;
             return s;
         }},
        {"marker", "handmade",
         [](Size c) { return comboStyle("Marker Felt", FontWeight::regular, 0.10 * shorterSide(c)); }},
        {"caption", "clean caption",
         [](Size c) {
             TextStyle s = comboStyle("Helvetica Neue", FontWeight::semibold, 0.05 * shorterSide(c));
             s.highlight = RGBA{0, 0, 0, 0.7};
             return s;
         }},
    };
    return combos;
}

const TextCombo* TextCombo::find(std::string_view id) {
    const std::vector<TextCombo>& combos = all();
    const auto found =
        std::find_if(combos.begin(), combos.end(), [id](const TextCombo& c) { return c.id == id; });
    // The id must match exactly, case included; an unknown one gives null, which the caller has to
    // check.
    return found == combos.end() ? nullptr : &*found;
}

}  // namespace pelmora
