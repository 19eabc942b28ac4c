/*
 * Gives the filter preset's record its two members, id and intensity.
 */
#include "model/FilterPreset.h"

#include "model/Json.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(FilterPreset, id, intensity)

}  // namespace pelmora
