/*
 * Builds the triangular filters that turn a power spectrum into mel bins, spacing their corners
 * evenly on Slaney's scale, which is linear up to 1 kHz and logarithmic above.
 */
#include "platform/ml/whisper/WhisperFeatures.h"

#include <algorithm>
#include <cmath>

namespace pelmora::ml {

namespace {

constexpr double kLinearStep = 200.0 / 3;  // Hz per mel below 1 kHz
constexpr double kLogStart = 1000.0;
// 27 mels span a factor of 6.4, so 1000 Hz is mel 15 and 6400 Hz is mel 42.
const double kLogStep = std::log(6.4) / 27.0;

double hzToMel(double hz) {
    if (hz < kLogStart) return hz / kLinearStep;
    return kLogStart / kLinearStep + std::log(hz / kLogStart) / kLogStep;
}

double melToHz(double mel) {
    const double logStartMel = kLogStart / kLinearStep;
    if (mel < logStartMel) return mel * kLinearStep;
    return kLogStart * std::exp(kLogStep * (mel - logStartMel));
}

}  // namespace

std::vector<float> slaneyMelFilters(int mels, int fft, int rate) {
    const int bins = fft / 2 + 1;
    std::vector<double> frequencies(static_cast<std::size_t>(bins));
    for (int k = 0; k < bins; ++k) frequencies[k] = double(rate) / 2 * k / (bins - 1);
    const double top = hzToMel(double(rate) / 2);
    std::vector<double> points(static_cast<std::size_t>(mels + 2));
    for (int i = 0; i < mels + 2; ++i) points[i] = melToHz(top * i / (mels + 1));
    std::vector<float> filters(static_cast<std::size_t>(mels) * bins);
    for (int m = 0; m < mels; ++m) {
        // A triangle of this height over its base has an area of 1, so wide filters don't weigh
        // more.
        const double norm = 2.0 / (points[m + 2] - points[m]);
        for (int k = 0; k < bins; ++k) {
            // Rises from 0 at the left corner to 1 at the centre; up falls likewise to the right
            // corner, and the lesser of the two forms the triangle.
            const double down = (frequencies[k] - points[m]) / (points[m + 1] - points[m]);
            const double up = (points[m + 2] - frequencies[k]) / (points[m + 2] - points[m + 1]);
            filters[static_cast<std::size_t>(m) * bins + k] =
                static_cast<float>(std::max(0.0, std::min(down, up)) * norm);
        }
    }
    return filters;
}

}  // namespace pelmora::ml
