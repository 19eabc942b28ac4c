#pragma once
// The demo studio's brand: the kit the factory group writes through the brand store, and the
// carousel brand of the carousel group's sheets.

#include "model/CarouselValues.h"
#include "state/BrandKit.h"

namespace pelmora::Seed {

// Name "Ashgrove Studio", five colours, "Didot" headings and "Avenir Next" body; the logos
// and the handle are left as they are.
void applyDemoBrandKit(BrandKit& kit);

// Four colours, "Futura" and "Avenir Next", no logo, the handle "@ashgrove.studio".
CarouselBrand makeCarouselDemoBrand();

}  // namespace pelmora::Seed
