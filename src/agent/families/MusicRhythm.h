#pragma once
// The answer of music_rhythm, assembled from the beat detection and the soundtrack analysis.

#include <cstddef>
#include <vector>

#include "model/Json.h"
#include "sound/BeatDetector.h"
#include "study/VideoStudier.h"

namespace pelmora::StudyTools {

// The bar phase (0...3): the first phase whose beats (p, p + 4, ...) have the most accents
// within 0.07 s; a later phase wins only with strictly more. 0 without beats or accents.
std::size_t findBarPhase(const std::vector<double>& beats, const std::vector<double>& accents);

// {"bpm", "beat_length", "beats", "bars", "accents", "drops", "energy", "energy_step"}: the
// tempo, 60 / max(bpm, 1), the beats and the bars from the phase rounded to 3 decimals, the
// accents and drops as they are, every second loudness value rounded to 3 decimals, and 0.2.
Json describeRhythm(const BeatDetector::Result& tempo, const VideoStudier::AccentsAndDrops& sound);

}  // namespace pelmora::StudyTools
