#pragma once
// The voice clean-up setting of a clip: how strongly a recorded voice is cleaned.

#include "model/Json.h"

namespace pelmora {

struct VoiceClean {
    double amount = 0;  // used only above 0; playback limits it to at most 1
    bool operator==(const VoiceClean&) const = default;
};
PELMORA_RECORD(VoiceClean, amount)

}  // namespace pelmora
