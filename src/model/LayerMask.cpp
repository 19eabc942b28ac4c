/*
 * Defines the JSON coders and hash of the layer mask.
 */
#include "model/LayerMask.h"

#include "model/Json.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(LayerMask, assetID, inverted, feather, enabled)

}  // namespace pelmora
