#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/media/MediaProbe.h"
#include "sound/BeatDetector.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

constexpr double kSampleRate = 11025;
constexpr double kSecondsPerWindow = 0.1;
constexpr double kAccentPercentile = 0.93;
constexpr double kAccentGap = 0.12;
constexpr std::size_t kFewestEnvelopeValues = 21;
constexpr std::size_t kDropLookBack = 10;
constexpr double kDropRise = 0.33;
constexpr double kDropGap = 2;

double roundMillis(double seconds) {
    return std::round(seconds * 1000) / 1000;
}

// Σ x[i]² in double precision, four lanes so the compiler can vectorise it.
double sumOfSquares(const float* x, std::size_t count) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += double(x[i]) * double(x[i]);
        s1 += double(x[i + 1]) * double(x[i + 1]);
        s2 += double(x[i + 2]) * double(x[i + 2]);
        s3 += double(x[i + 3]) * double(x[i + 3]);
    }
    for (; i < count; ++i) s0 += double(x[i]) * double(x[i]);
    return (s0 + s1) + (s2 + s3);
}

std::vector<double> energyCurve(std::span<const float> samples) {
    const std::size_t windows = samples.size() / energyWindow;
    std::vector<double> energy(windows);
    double loudest = 0;
    for (std::size_t w = 0; w < windows; ++w) {
        energy[w] = std::sqrt(sumOfSquares(samples.data() + w * energyWindow, energyWindow) /
                              double(energyWindow));
        // A sample that is not a number makes its window worthless, not the whole curve.
        if (!std::isfinite(energy[w])) energy[w] = 0;
        loudest = std::max(loudest, energy[w]);
    }
    const double scale = std::max(loudest, 0.000001);
    for (double& value : energy) value /= scale;
    return energy;
}

std::vector<double> findAccents(std::span<const float> envelope) {
    const std::size_t count = envelope.size();
    if (count < kFewestEnvelopeValues) return {};
    std::vector<float> sorted(envelope.begin(), envelope.end());
    const std::size_t at = static_cast<std::size_t>(double(count) * kAccentPercentile);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                     sorted.end());
    const float threshold = sorted[at];

    std::vector<double> accents;
    double last = 0;
    for (std::size_t j = 2; j + 3 <= count; ++j) {
        const float value = envelope[j];
        // A hit rises: where most of the envelope is flat at 0, the threshold is 0 too, and a
        // flat stretch is no accent.
        if (!(value > 0) || value < threshold || value < envelope[j - 1] ||
            value < envelope[j + 1])
            continue;
        const double time = double(j) * double(BeatDetector::frameSamples) / kSampleRate;
        if (accents.empty() || time - last > kAccentGap) {
            accents.push_back(roundMillis(time));
            last = time;
        }
    }
    return accents;
}

std::vector<double> findDrops(const std::vector<double>& energy) {
    std::vector<double> drops;
    if (energy.size() <= kDropLookBack) return drops;
    double last = 0;
    for (std::size_t i = kDropLookBack; i < energy.size(); ++i) {
        // Summed afresh each time, so a long song's drift never moves a value past the line.
        double sum = 0;
        for (std::size_t k = i - kDropLookBack; k < i; ++k) sum += energy[k];
        const double mean = sum / double(kDropLookBack);
        if (energy[i] - mean > kDropRise) {
            const double time = double(i) * kSecondsPerWindow;
            if (drops.empty() || time - last > kDropGap) {
                drops.push_back(roundMillis(time));
                last = time;
            }
        }
    }
    return drops;
}

}  // namespace

AccentsAndDrops findAccentsAndDrops(std::span<const float> samples) {
    if (samples.size() < fewestAnalysedSamples) return {};
    const std::vector<float> envelope = BeatDetector::computeOnsetEnvelope(samples);
    return findAccentsAndDrops(samples, envelope);
}

AccentsAndDrops findAccentsAndDrops(std::span<const float> samples,
                                    std::span<const float> onsetEnvelope) {
    if (samples.size() < fewestAnalysedSamples) return {};
    AccentsAndDrops result;
    result.energy = energyCurve(samples);
    result.accents = findAccents(onsetEnvelope);
    result.drops = findDrops(result.energy);
    return result;
}

Listening listen(const std::filesystem::path& file) {
    Listening listening;
    const std::optional<MediaProbe> probe = probeMediaFile(file);
    if (!probe || !probe->hasAudio) return listening;
    // The sound is decoded once: tempo, beats and accents come from the same samples and the
    // same onset envelope, as two readings of the file would give them.
    std::vector<float> samples;
    try {
        samples = BeatDetector::readSamples(file);
    } catch (const std::exception&) {
        return listening;
    }
    const std::vector<float> envelope = BeatDetector::computeOnsetEnvelope(samples);
    const BeatDetector::Result tempo =
        BeatDetector::detectEnvelope(envelope, BeatDetector::sampleRate);
    // Without a beat there is no tempo to report: the detector's 120 is only its resting value.
    listening.bpm = tempo.beats.empty() ? 0 : tempo.bpm;
    listening.beats = tempo.beats;
    listening.sound = findAccentsAndDrops(samples, envelope);
    return listening;
}

}  // namespace pelmora::VideoStudier
