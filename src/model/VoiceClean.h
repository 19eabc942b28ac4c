#pragma once
// The voice clean-up setting of a clip: how strongly a recorded voice is cleaned.

#include <optional>

#include "model/JsonRecord.h"

namespace pelmora {

struct SoundProfile;

struct VoiceClean {
    double amount = 0;  // used only above 0; playback limits it to at most 1

    // The input trim in dB that brings the profile's speech (else its whole sound) to -19
    // LUFS: at least -18, at most 24; 0 without a profile or a loudness. Defined with the
    // sound analysis (src/sound), which its callers link.
    static double trim(const std::optional<SoundProfile>& profile);

    bool operator==(const VoiceClean&) const = default;
};
PELMORA_RECORD(VoiceClean)

}  // namespace pelmora
