#include "sound/SoundProfile.h"

namespace pelmora {

double SoundProfile::totalSpeech() const {
    double sum = 0;
    for (const Span& span : speech) sum += span.end - span.start;
    return sum;
}

}  // namespace pelmora
