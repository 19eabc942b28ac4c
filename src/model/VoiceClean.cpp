/*
 * Defines the record support for the voice setting, with amount as its one listed field.
 */
#include "model/VoiceClean.h"

#include "model/Json.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(VoiceClean, amount)

}  // namespace pelmora
