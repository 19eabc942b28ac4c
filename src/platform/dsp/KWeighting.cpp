/*
 * Runs each sample through the shelf and then the high-pass within one loop step, rounding to
 * float only at the output. The state of both sections is copied to locals for the loop and stored
 * back after it, so consecutive blocks continue one another until reset clears it.
 */
#include "platform/dsp/KWeighting.h"

namespace pelmora {

void KWeighting::process(const float* in, float* out, std::size_t count) {
    // Both sections in one pass, in double: the high-pass poles sit close to the unit circle.
    const double sb0 = shelf_.b0, sb1 = shelf_.b1, sb2 = shelf_.b2, sa1 = shelf_.a1,
                 sa2 = shelf_.a2;
    const double hb0 = highPass_.b0, hb1 = highPass_.b1, hb2 = highPass_.b2, ha1 = highPass_.a1,
                 ha2 = highPass_.a2;
    double s1 = shelf_.z1, s2 = shelf_.z2, h1 = highPass_.z1, h2 = highPass_.z2;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = in[i];
        const double y = sb0 * x + s1;
        s1 = s2 + sb1 * x - sa1 * y;
        s2 = sb2 * x - sa2 * y;
        // The high-pass takes the shelf's y unrounded.
        const double w = hb0 * y + h1;
        h1 = h2 + hb1 * y - ha1 * w;
        h2 = hb2 * y - ha2 * w;
        out[i] = static_cast<float>(w);
    }
    shelf_.z1 = s1;
    shelf_.z2 = s2;
    highPass_.z1 = h1;
    highPass_.z2 = h2;
}

void KWeighting::reset() {
    shelf_.z1 = shelf_.z2 = highPass_.z1 = highPass_.z2 = 0;
}

}  // namespace pelmora
