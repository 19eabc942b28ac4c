/*
 * Names the shape kinds, sorts out the lines and the particles among them, and defines the record
 * of a shape's paint. The titles depend on the order of ShapeKind, while the two tests list their
 * kinds explicitly and do not.
 */
#include "model/ShapeContent.h"
#include "model/Json.h"

#include <array>

namespace pelmora {

std::string_view getTitle(ShapeKind kind) {
    static constexpr std::array<std::string_view, 40> titles{
        "Square",     "Rounded square", "Circle",      "Triangle",      "Diamond",
        "Pentagon",   "Hexagon",        "Octagon",     "Star",          "Sparkle",
        "Heart",      "Arrow",          "Left arrow",  "Chevron",       "Plus",
        "Cross",      "Speech bubble",  "Cloud",       "Blob",          "Moon",
        "Lightning",  "Ring",           "Half circle", "Parallelogram", "Speed lines",
        "Sunburst",   "Explosion",      "Halftone",    "Sparkles",      "Spotlights",
        "Viewfinder", "Grid floor",     "Confetti",    "Sparks",        "Debris",
        "Embers",     "Line",           "Dotted line", "Arrow line",    "Double arrow"};
    // Compares counts only, so a title in the wrong place still compiles.
    static_assert(titles.size() == EnumNames<ShapeKind>::values.size());
    // The index is not checked at run time: the kind must be one of the enumerators.
    return titles[static_cast<std::size_t>(kind)];
}

bool isLine(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::line:
        case ShapeKind::dashedLine:
        case ShapeKind::arrowLine:
        case ShapeKind::doubleArrowLine:
            return true;
        // A new kind counts as no line until it is listed above. The filled arrowRight, titled
        // "Arrow", lands here, while arrowLine does not.
        default:
            return false;
    }
}

bool isParticle(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::confetti:
        case ShapeKind::sparks:
        case ShapeKind::debris:
        case ShapeKind::embers:
            return true;
        default:
            return false;
    }
}

PELMORA_DEFINE_RECORD(ShapeContent, kind, fill, strokeColor, strokeWidth, dashed)

}  // namespace pelmora
