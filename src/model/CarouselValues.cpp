/*
 * Defines the hashes of a carousel's photo and brand values, and maps each page shape to its
 * document format. The formats are written out here with the same values as the matching entries
 * of the preset table.
 */
#include "model/CarouselValues.h"

namespace pelmora {

PELMORA_DEFINE_HASH(CarouselPhoto, id, size)
PELMORA_DEFINE_HASH(CarouselBrand, colors, headingFont, bodyFont, logo, handle)

CanvasFormat getFormat(CarouselShape shape) {
    switch (shape) {
        case CarouselShape::portrait:
            return {"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
        case CarouselShape::tall:
            return {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
        case CarouselShape::square:
            // Leaves the switch for the final return, so each path yields a format.
            break;
    }
    return {"square", "Square post", {1080, 1080}, "square", false};
}

}  // namespace pelmora
