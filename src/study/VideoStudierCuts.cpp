// Where the picture changes shot: a frame much further from the one before it than its
// neighbours are (against a threshold that follows the local median, so handheld footage does
// not cut everywhere), told apart as a white flash, a fade through near-black or a plain cut.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

// Scores each frame by its distance from the one before, then tests each score against its
// surroundings. findCuts fills the whole list of distances first, because the threshold for a
// frame looks ahead as well as back. It then walks the list once, and each bound it adds holds off
// the next.
constexpr double kLumaWeight = 1.6;
constexpr double kHistogramWeight = 0.5;
constexpr std::size_t kMedianReach = 12;
constexpr double kMedianFactor = 2.6;
constexpr double kThresholdLift = 0.06;
constexpr double kThresholdFloor = 0.22;
constexpr std::size_t kShortestShotFrames = 3;
constexpr double kFlashBright = 0.82;
constexpr double kAfterFlashDark = 0.8;
constexpr double kFadeDark = 0.04;

// Each histogram sums to 1, so half the summed differences runs from 0 to 1: 30 % of the pixels
// changing bins gives 0.3. Taking the larger measure catches a change of colour at equal
// brightness, which luma alone misses.
double frameDistance(const Frame& previous, const Frame& current) {
    double squares = 0;
    for (std::size_t i = 0; i < previous.luma.size(); ++i) {
        const double d = double(current.luma[i]) - double(previous.luma[i]);
        squares += d * d;
    }
    const double luma = std::sqrt(squares / double(previous.luma.size())) * kLumaWeight;
    double bins = 0;
    for (std::size_t k = 0; k < previous.hist.size(); ++k)
        bins += std::abs(double(current.hist[k]) - double(previous.hist[k]));
    return std::max(luma, bins * kHistogramWeight);
}

}  // namespace

Cuts findCuts(std::span<const Frame> frames) {
    Cuts cuts;
    cuts.bounds.push_back({0, "start"});
    const std::size_t n = frames.size();
    if (n < 3) return cuts;

    std::vector<double> d(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) d[i] = frameDistance(frames[i - 1], frames[i]);

    std::vector<double> window;
    window.reserve(2 * kMedianReach + 1);
    std::size_t i = 1;
    while (i < n) {
        const std::size_t from = std::max<std::size_t>(1, i >= kMedianReach ? i - kMedianReach : 0);
        const std::size_t to = std::min(i + kMedianReach, n - 1);
        window.assign(d.begin() + std::ptrdiff_t(from), d.begin() + std::ptrdiff_t(to) + 1);
        std::sort(window.begin(), window.end());
        const double median = window[window.size() / 2];
        // A median of 0.05 gives 0.19, so the floor of 0.22 decides; a median of 0.1 gives 0.32.
        const double threshold = std::max(kMedianFactor * median + kThresholdLift, kThresholdFloor);

        const std::size_t lastBound = std::size_t(cuts.bounds.back().frame);
        // At either end of the list a frame is compared with itself. Equal neighbours both pass
        // the peak test, but once the first is taken the gap shuts out the second.
        const bool candidate = d[i] >= d[std::max<std::size_t>(1, i - 1)] &&
                               d[i] >= d[std::min(i + 1, n - 1)] && d[i] > threshold &&
                               i >= lastBound + kShortestShotFrames;
        if (!candidate) {
            ++i;
            continue;
        }
        // The picture must darken again within three frames, so a cut to a scene that stays bright
        // remains a cut.
        bool flash = frames[i].brightness > kFlashBright && i + 3 < n;
        if (flash) {
            flash = false;
            for (std::size_t k = i + 1; k <= i + 3; ++k)
                if (frames[k].brightness < kAfterFlashDark) flash = true;
        }
        if (flash) {
            cuts.flashes.push_back(frames[i].time);
            cuts.bounds.push_back({std::int64_t(i), "flash"});
            // The skipped frame lies within the shortest shot, so it could not have become a
            // bound.
            i += 2;
            continue;
        }
        const double darker = std::min(frames[i].brightness, frames[i - 1].brightness);
        cuts.bounds.push_back({std::int64_t(i), darker < kFadeDark ? "fade" : "cut"});
        ++i;
    }
    return cuts;
}

}  // namespace pelmora::VideoStudier
