/*
 * Fills in two separate demo brands from fixed values, one written over a kit the caller owns and
 * one returned as a new value.
 */
#include "automation/DemoBrand.h"

namespace pelmora::Seed {

namespace {

// Takes channels from 0 to 255 and gives an opaque colour with channels from 0 to 1: 94 becomes
// about 0.369. The divisor is a double because integer division would turn everything below 255
// into 0.
RGBA demoBrandColor(int red, int green, int blue) {
    return RGBA{red / 255.0, green / 255.0, blue / 255.0, 1};
}

}  // namespace

void applyDemoBrandKit(BrandKit& kit) {
    kit.name = "Ashgrove Studio";
    kit.colors = {demoBrandColor(94, 209, 255), demoBrandColor(226, 232, 240),
                  demoBrandColor(20, 25, 51), demoBrandColor(139, 92, 246),
                  demoBrandColor(244, 114, 182)};
    kit.headingFont = "Didot";
    kit.bodyFont = "Avenir Next";
}

CarouselBrand makeCarouselDemoBrand() {
    CarouselBrand brand;
    brand.colors = {demoBrandColor(228, 87, 46), demoBrandColor(255, 246, 234),
                    demoBrandColor(27, 27, 47), demoBrandColor(23, 190, 187)};
    brand.headingFont = "Futura";
    brand.bodyFont = "Avenir Next";
    brand.handle = "@ashgrove.studio";
    return brand;
}

}  // namespace pelmora::Seed
