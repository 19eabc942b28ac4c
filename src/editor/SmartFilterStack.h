#pragma once
// Changes of a layer's smart filter stack that the smart filter editor makes inside its own
// layer edits.

#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

// Removes every filter with the id, keeping the others' order; an emptied stack is stored
// as absent.
void removeSmartFilter(Layer& layer, const Uuid& filterID);
// Swaps the filter with the one `step` places away, the target kept within the stack. An id
// that names no filter leaves the layer as it is.
void moveSmartFilter(Layer& layer, const Uuid& filterID, int step);

}  // namespace pelmora
