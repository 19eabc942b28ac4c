/*
 * Defines the hashes of each voice case and of the choice itself.
 */
#include "cloud/VoiceChoice.h"

namespace pelmora {

PELMORA_DEFINE_HASH(VoiceChoice::System, id, name)
PELMORA_DEFINE_HASH(VoiceChoice::Eleven, voiceID)
PELMORA_DEFINE_HASH(VoiceChoice::Custom, voice)
PELMORA_DEFINE_HASH(VoiceChoice, value)

}  // namespace pelmora
