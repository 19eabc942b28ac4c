#pragma once
// Fitting one size into another.

#include "model/Geometry.h"

namespace pelmora {

// The smallest scaled content size that covers the box; the box when content is empty.
Size aspectFillSize(Size content, Size box);
// The largest scaled content size that fits in the box; the box when content is empty.
Size aspectFitSize(Size content, Size box);

}  // namespace pelmora
