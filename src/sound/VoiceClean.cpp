/*
 * Picks the input gain, in dB, that brings the speech loudness, or else the overall loudness, to
 * -19, within -18 to 24.
 */
#include "model/VoiceClean.h"

#include <algorithm>

#include "sound/SoundProfile.h"

namespace pelmora {

double VoiceClean::trim(const std::optional<SoundProfile>& profile) {
    if (!profile) return 0;
    const std::optional<double> level =
        profile->speechLoudness ? profile->speechLoudness : profile->loudness;
    if (!level) return 0;
    return std::min(std::max(-19 - *level, -18.0), 24.0);
}

}  // namespace pelmora
