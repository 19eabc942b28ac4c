#pragma once
// The values that style a carousel before it becomes pages: the brand, the photos offered to
// it, the look and the page shape (with the document format a project of that shape takes).

#include <optional>
#include <string>
#include <vector>

#include "model/CanvasFormat.h"
#include "model/Geometry.h"
#include "model/Hashing.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora {

// A picture of the media library offered to a carousel: its asset and pixel size.
struct CarouselPhoto {
    Uuid id;
    Size size;
    bool operator==(const CarouselPhoto&) const = default;
};
PELMORA_HASH(CarouselPhoto)

struct CarouselBrand {
    std::vector<RGBA> colors;  // in order: the builder takes the first suitable ones
    std::optional<std::string> headingFont;
    std::optional<std::string> bodyFont;
    std::optional<CarouselPhoto> logo;
    std::string handle;  // shown as given, no prefix added
    bool operator==(const CarouselBrand&) const = default;
};
PELMORA_HASH(CarouselBrand)

enum class CarouselLook { bold, editorial, notes, photo };
PELMORA_ENUM_NAMES(CarouselLook, bold, editorial, notes, photo)

enum class CarouselShape { portrait, tall, square };
PELMORA_ENUM_NAMES(CarouselShape, portrait, tall, square)

// The document format of a project made in this shape (never meant for video): portrait
// "post" 1080 x 1350, tall "story" 1080 x 1920, square "square" 1080 x 1080.
CanvasFormat getFormat(CarouselShape shape);

}  // namespace pelmora
