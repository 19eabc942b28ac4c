#pragma once
// One carousel in its three shapes as a single contact sheet: a row of pages for portrait,
// tall and square, every page rendered alone 330 pixels high.

#include <vector>

#include <QImage>

#include "model/CarouselScript.h"
#include "model/CarouselValues.h"

namespace pelmora {

namespace Shots {

inline constexpr int carouselPageHeight = 330;
inline constexpr int carouselSheetGap = 14;

// The pages of `Carousel::makeProject` for each shape, in the order portrait, tall, square,
// each rendered at 330 / its height; a page that gives no picture is left out. The sheet is
// as wide as the widest row (14 + each page's width + 14; 14 without pages) and 3 × 344 + 14
// high, on sRGB (51, 54, 66); row r's bottom lies 344 × r pixels below the top.
QImage drawCarouselShapes(const std::vector<CarouselScript::Slide>& slides, CarouselLook look,
                          const CarouselBrand& brand, const std::vector<CarouselPhoto>& photos);

}  // namespace Shots

}  // namespace pelmora
