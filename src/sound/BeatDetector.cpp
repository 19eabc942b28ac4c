#include "sound/BeatDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::BeatDetector {
namespace {

constexpr float bassCoefficient = 0.12f;
constexpr float energyScale = 1000.0f;
constexpr float bassWeight = 1.5f;
constexpr std::size_t meanRadius = 16;
constexpr double shortestPeriod = 1.0 / 3.0;
constexpr double longestPeriod = 6.0 / 7.0;
constexpr double preferredBpm = 120;
constexpr long long longestMultiple = 16;
// A beat is laid on clear onsets: the energy rising well above its surroundings (a log step of
// about this much), at least this many times. A steady tone's frame-to-frame ripple stays far
// below it, and a lone onset (a sound starting) carries no tempo.
constexpr float clearOnset = 0.3f;
constexpr std::size_t fewestClearOnsets = 4;

// Σ a[i]·b[i] in single precision, four lanes so the compiler can vectorise it.
float dot(const float* a, const float* b, std::size_t count) {
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < count; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

struct RefinedPeak {
    double lag = 0;
    double value = 0;
};

// The peak of a sampled correlation between lags, from the parabola through it and its
// neighbours.
template <class Correlation>
RefinedPeak refinePeak(const Correlation& correlation, long long k) {
    const double aMinus = correlation(k - 1);
    const double a0 = correlation(k);
    const double aPlus = correlation(k + 1);
    const double den = aMinus - 2 * a0 + aPlus;
    const double offset = den == 0 ? 0 : std::clamp(0.5 * (aMinus - aPlus) / den, -0.5, 0.5);
    return {static_cast<double>(k) + offset, a0};
}

long long nearest(double x) {
    return std::llround(x);  // halves away from zero
}

}  // namespace

std::int64_t outputBufferFrames(double sourceRate) {
    if (!(sourceRate > 0)) return 64;
    return static_cast<std::int64_t>(static_cast<double>(stepFrames) * sampleRate / sourceRate) +
           64;
}

std::vector<float> computeOnsetEnvelope(std::span<const float> samples) {
    if (samples.size() < minEnvelopeSamples) return {};
    const std::size_t n = samples.size() / frameSamples;

    // Frame energies of the signal and of its bass band (one-pole low-pass, corner near
    // 224 Hz at 11025 Hz), in one pass.
    std::vector<float> onset(n, 0.0f);
    float y = 0;
    float previousFull = 0, previousBass = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const float* x = samples.data() + j * frameSamples;
        float e = 0, b = 0;
        for (std::size_t i = 0; i < frameSamples; ++i) {
            y += (x[i] - y) * bassCoefficient;
            e += x[i] * x[i];
            b += y * y;
        }
        const float full = std::log1p(energyScale * e / float(frameSamples));
        const float bass = std::log1p(energyScale * b / float(frameSamples));
        if (j > 0) {
            onset[j] = std::max(full - previousFull, 0.0f) +
                       bassWeight * std::max(bass - previousBass, 0.0f);
        }
        previousFull = full;
        previousBass = bass;
    }

    // Less the mean of up to 33 frames around each one, never below 0.
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t j = 0; j < n; ++j) prefix[j + 1] = prefix[j] + onset[j];
    std::vector<float> envelope(n);
    for (std::size_t l = 0; l < n; ++l) {
        const std::size_t from = l >= meanRadius ? l - meanRadius : 0;
        const std::size_t to = std::min(n, l + meanRadius + 1);
        const double mean = (prefix[to] - prefix[from]) / static_cast<double>(to - from);
        envelope[l] = std::max(static_cast<float>(onset[l] - mean), 0.0f);
    }
    return envelope;
}

Result detect(std::span<const float> samples, double rate) {
    return detectEnvelope(computeOnsetEnvelope(samples), rate);
}

Result detectEnvelope(std::span<const float> e, double rate) {
    const std::size_t n = e.size();
    if (n < minDetectionFrames || !(rate > 0) || !std::isfinite(rate)) return {};
    // Without clear onsets there is no beat to lay out, only ripple or a single start.
    const auto clear = std::count_if(e.begin(), e.end(), [](float v) { return v >= clearOnset; });
    if (std::size_t(clear) < fewestClearOnsets) return {};

    const double h = static_cast<double>(frameSamples) / rate;
    const long long lo = static_cast<long long>(std::floor(shortestPeriod / h));
    const long long hi = std::max(static_cast<long long>(std::floor(longestPeriod / h)), lo + 1);
    const long long fallback = nearest(0.5 / h);

    const auto correlation = [&](long long k) -> double {
        if (k <= 0 || k >= static_cast<long long>(n)) return 0;
        const std::size_t count = n - static_cast<std::size_t>(k);
        return dot(e.data(), e.data() + k, count) / static_cast<double>(count);
    };

    long long best = fallback;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (long long k = std::max(lo, 1LL); k <= hi && k < static_cast<long long>(n); ++k) {
        const double d = std::log2((60.0 / (h * static_cast<double>(k))) / preferredBpm);
        const double score = correlation(k) * (0.6 + 0.4 * std::exp(-2 * d * d));
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }

    // A lag between frames reads more finely at a multiple of the period: m periods on, the
    // rounding of each beat to a frame is shared by m beats. Each multiple's peak is refined as
    // the first one, for as long as it stands clear (half the first peak) with pairs to spare.
    const RefinedPeak first = refinePeak(correlation, best);
    double period = first.lag;
    for (long long m = 2; m <= longestMultiple; ++m) {
        const long long around = nearest(static_cast<double>(m) * period);
        if (2 * (around + 1) >= static_cast<long long>(n)) break;
        long long peak = around;
        for (const long long k : {around - 1, around + 1})
            if (correlation(k) > correlation(peak)) peak = k;
        if (!(correlation(peak) >= 0.5 * first.value)) break;
        period = refinePeak(correlation, peak).lag / static_cast<double>(m);
    }

    long long phase = 0;
    float phaseSum = -std::numeric_limits<float>::infinity();
    const long long phases = static_cast<long long>(std::ceil(period));
    for (long long j = 0; j < phases; ++j) {
        float sum = 0;
        for (long long m = 0;; ++m) {
            const long long frame =
                nearest(static_cast<double>(j) + static_cast<double>(m) * period);
            if (frame >= static_cast<long long>(n)) break;
            sum += e[static_cast<std::size_t>(frame)];
        }
        if (sum > phaseSum) {
            phaseSum = sum;
            phase = j;
        }
    }

    Result result;
    result.bpm = 60.0 / (h * period);
    for (double t = static_cast<double>(phase); nearest(t) < static_cast<long long>(n); t += period)
        result.beats.push_back(h * t);
    return result;
}

}  // namespace pelmora::BeatDetector
