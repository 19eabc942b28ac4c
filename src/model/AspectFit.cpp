/*
 * Scales a size by one factor on both axes, so its proportions stay.
 */
#include "model/AspectFit.h"

#include <algorithm>

namespace pelmora {

Size aspectFillSize(Size content, Size box) {
    if (content.width <= 0 || content.height <= 0) return box;
    // For 200x100 in a 100x100 box the ratios are 0.5 and 1; the larger gives 200x100.
    double s = std::max(box.width / content.width, box.height / content.height);
    return {content.width * s, content.height * s};
}

Size aspectFitSize(Size content, Size box) {
    if (content.width <= 0 || content.height <= 0) return box;
    double s = std::min(box.width / content.width, box.height / content.height);
    return {content.width * s, content.height * s};
}

}  // namespace pelmora
