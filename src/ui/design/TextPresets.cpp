/*
 * Holds one constant list of family names, built on the first call and returned by reference, so
 * views into it stay valid.
 */
#include "ui/design/TextPresets.h"

namespace pelmora {

const std::array<std::string_view, 44>& fontFamilies() {
    // The size is part of the type: with a name removed but 44 kept, the list would end in an
    // empty view.
    static const std::array<std::string_view, 44> families = {
        "Helvetica Neue", "Avenir Next", "Avenir Next Condensed", "Futura", "Impact",
        "Arial Black", "DIN Condensed", "DIN Alternate", "Gill Sans", "Optima", "Didot",
        "Bodoni 72", "Baskerville", "Georgia", "Hoefler Text", "Palatino", "Big Caslon",
        "Charter", "Iowan Old Style", "Rockwell", "American Typewriter", "Courier New", "Menlo",
        "Copperplate", "Chalkboard SE", "Marker Felt", "Noteworthy", "Bradley Hand",
        "Snell Roundhand", "Zapfino", "Savoye LET", "Brush Script MT", "Chalkduster",
        "Herculanum", "Papyrus", "Trattatello", "Phosphate", "Luminari", "SF Pro",
        "SF Pro Rounded", "New York", "Arial Rounded MT Bold", "Comic Sans MS", "Arial Narrow"};
    return families;
}

}  // namespace pelmora
