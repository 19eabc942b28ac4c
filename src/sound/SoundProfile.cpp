/*
 * Measures one audio file by decoding it twice. The first pass feeds 48 kHz stereo buffers to a
 * Meter, which keeps energies and the peak instead of samples; the second, in classify, gathers
 * speech and music confidences from a classifier. The frame energies and those confidences give
 * the speech spans, and the step energies give the loudness, so the spans must be known before the
 * speech loudness is measured. A failure in the first pass throws, while one in the second only
 * leaves the window list empty and the spans to the energy levels.
 */
#include "sound/SoundProfile.h"
#include "model/Json.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/AIError.h"
#include "platform/dsp/SoundClassifier.h"
#include "platform/media/AudioReader.h"

namespace pelmora {
namespace {

constexpr std::size_t kReadFrames = 8192;  // frames decoded at a time
constexpr const char* kNoSound = "This clip has no sound.";
constexpr const char* kUnreadable = "Couldn't read the sound: ";

// Sum of squares with independent partial sums, so the compiler can vectorise it.
float sumOfSquares(const float* x, std::size_t n) {
    float part[8] = {};
    std::size_t i = 0;
    // Float addition isn't associative, so a single running sum would tie the compiler to one
    // order. With n = 20 this loop takes 16 samples and the loop after it the last 4.
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) part[k] += x[i + k] * x[i + k];
    float sum =
        ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    for (; i < n; ++i) sum += x[i] * x[i];
    return sum;
}

double blockLoudness(double power) {
    // The floor keeps log10 away from zero: silence gives -120.691, far below the -70 gate, and a
    // power of 1 gives -0.691.
    return 10 * std::log10(std::max(power, 1e-12)) - 0.691;
}

template <class T>
void growTo(std::vector<T>& buffer, std::size_t size) {
    // Growing throws the old contents away, and a buffer that is already large enough keeps stale
    // values. Callers must therefore write the first `size` entries before reading them.
    if (buffer.size() < size) buffer.assign(size, T{});
}

}  // namespace

double SoundProfile::totalSpeech() const {
    double sum = 0;
    for (const Span& span : speech) sum += span.end - span.start;
    return sum;
}

void SoundProfile::Listener::hear(double time, double speech, double music, double singing) {
    heard.push_back({time, speech, std::max(music, singing)});
}

void SoundProfile::Meter::feed(const float* interleaved, std::size_t frames) {
    if (frames == 0) return;
    growTo(l, frames);
    growTo(r, frames);
    growTo(wl, frames);
    growTo(wr, frames);
    growTo(mono, frames);
    float top = peak;
    for (std::size_t i = 0; i < frames; ++i) {
        const float a = interleaved[2 * i], b = interleaved[2 * i + 1];
        l[i] = a;
        r[i] = b;
        top = std::max(top, std::max(std::abs(a), std::abs(b)));
    }
    peak = top;
    // The filters carry state, so each sample must pass through them exactly once and in order.
    // Feeding a buffer twice or skipping one would change the energies that follow.
    left.setup.process(l.data(), wl.data(), frames);
    right.setup.process(r.data(), wr.data(), frames);
    // The mono mix serves speech detection only. Channels in opposite phase cancel here, but still
    // count in full in the step energies used for loudness.
    for (std::size_t i = 0; i < frames; ++i) mono[i] = (wl[i] + wr[i]) * 0.5f;

    std::size_t at = 0;
    while (at < frames) {
        // A slice ends at the nearest of three points: the end of the step, of the frame or of the
        // buffer. A first buffer of 8192 closes five frames and one step at 4800, then three more
        // frames, and leaves 512 samples in the open frame, so the next buffer starts with a slice
        // of 448. Both counters return to 0 when full, so n is at least 1 and the loop advances.
        const auto n = std::size_t(std::min<std::int64_t>(
            {stepFrames - stepCount, std::int64_t(frames - at), frameFrames - frameCount}));
        const float channels = sumOfSquares(wl.data() + at, n) + sumOfSquares(wr.data() + at, n);
        stepSum += channels;
        stepCount += std::int64_t(n);
        if (stepCount == stepFrames) {
            stepEnergy.push_back(stepSum / double(stepFrames));
            stepSum = 0;
            stepCount = 0;
        }
        frameSum += sumOfSquares(mono.data() + at, n);
        frameCount += std::int64_t(n);
        if (frameCount == frameFrames) {
            frameEnergy.push_back(frameSum / float(frameFrames));
            frameSum = 0;
            frameCount = 0;
        }
        at += n;
    }
    samples += std::int64_t(frames);
}

SoundProfile SoundProfile::analyze(const std::filesystem::path& file) {
    std::unique_ptr<AudioReader> reader;
    try {
        reader = AudioReader::open(file, {48000, 2, std::nullopt});
    } catch (const MediaError& error) {
        if (error.kind() == MediaError::Kind::noAudio) throw AIError(kNoSound);
        if (error.kind() == MediaError::Kind::open) throw;
        throw AIError(kUnreadable + std::string(error.what()));
    }

    Meter meter;
    std::vector<float> buffer(kReadFrames * 2);
    try {
        for (;;) {
            const std::size_t frames = reader->read(buffer.data(), kReadFrames);
            if (frames == 0) break;
            meter.feed(buffer.data(), frames);
        }
    } catch (const MediaError& error) {
        throw AIError(kUnreadable + std::string(error.what()));
    }
    // Closes the first decoder before classify opens the same file again.
    reader.reset();
    // A file still being written can hold a header and nothing else yet: that is a failure,
    // so that no empty profile is kept for it.
    if (meter.samples == 0) throw AIError(std::string(kUnreadable) + "no sound could be decoded");

    const std::vector<Heard> heard = classify(file);
    SoundProfile profile;
    profile.duration = double(meter.samples) / sampleRate;
    profile.speech = speechSpans(meter.frameEnergy, heard, profile.duration);
    // The cap absorbs rounding in the summed span lengths, so the share can't pass 1.
    profile.speechShare =
        profile.duration > 0 ? std::min(profile.totalSpeech() / profile.duration, 1.0) : 0;
    if (!heard.empty()) {
        // Speech over music doesn't count as music: a window with music 0.8 and speech 0.6 is left
        // out. Three matching windows of twelve give a share of 0.25; without windows the share
        // stays 0.
        const auto music = std::count_if(heard.begin(), heard.end(), [](const Heard& h) {
            return h.music >= 0.5 && h.speech < 0.4;
        });
        profile.musicShare = double(music) / double(heard.size());
    }
    profile.loudness = integratedLoudness(meter);
    if (!profile.speech.empty()) profile.speechLoudness = integratedLoudness(meter, profile.speech);
    // A peak of 1.0 gives 0 dBFS and 0.5 about -6; zero has no logarithm and takes the fixed
    // value.
    profile.peak = meter.peak > 0 ? 20 * std::log10(double(meter.peak)) : -120;
    profile.version = currentVersion;
    return profile;
}

std::vector<SoundProfile::Heard> SoundProfile::classify(const std::filesystem::path& file) {
    try {
        const std::unique_ptr<AudioReader> reader =
            AudioReader::open(file, {SoundClassifier::sampleRate, 1, std::nullopt});
        SoundClassifier classifier(1.0, 0.5);
        std::vector<float> buffer(kReadFrames);
        for (;;) {
            const std::size_t frames = reader->read(buffer.data(), buffer.size());
            if (frames == 0) break;
            classifier.feed(buffer.data(), frames);
        }
        Listener listener;
        for (const SoundClassifier::Window& window : classifier.finish())
            listener.hear(window.start, window.speech, window.music, window.singing);
        // A member of a local isn't moved implicitly on return; without std::move the windows
        // would be copied.
        return std::move(listener.heard);
    } catch (const std::exception&) {
        return {};  // energy alone decides
    }
}

std::vector<SoundProfile::Span> SoundProfile::speechSpans(const std::vector<float>& frameEnergy,
                                                          const std::vector<Heard>& heard,
                                                          double duration) {
    std::vector<Span> spans;
    if (frameEnergy.empty()) return spans;
    std::vector<float> levels(frameEnergy.size());
    for (std::size_t k = 0; k < frameEnergy.size(); ++k)
        levels[k] = 10 * std::log10(std::max(frameEnergy[k], 1e-12f));

    // Near-silent frames stay out of the percentiles, or long digital silence would pull the noise
    // estimate down with it.
    std::vector<float> active;
    for (float level : levels)
        if (level > -85) active.push_back(level);
    if (active.empty()) return spans;
    std::sort(active.begin(), active.end());
    const std::size_t c = active.size();
    const float p10 = active[c / 10];
    const float p95 = active[std::min(c * 95 / 100, c - 1)];
    // The threshold lies 9 dB above the quiet level, but at least 12 dB under the loud one, and
    // not below -58. With p10 = -60 and p95 = -20 it is -51. For steady sound with p10 = -30 and
    // p95 = -22 it is -34, so the quieter parts still pass.
    const float threshold = std::max(std::min(p95 - 12, p10 + 9), -58.0f);

    const auto last = std::int64_t(heard.size()) - 1;
    // Windows last 1 s and start every 25 frames, so two of them cover most frames and either may
    // confirm speech. Frame 60, at 1.2 s, looks at window 2 (1.0 to 2.0 s) and window 1 (0.5 to
    // 1.5 s). Clamping gives the first 25 frames window 0 twice, and frames past the end the last
    // window.
    const auto voiced = [&](std::size_t k) {
        if (levels[k] < threshold) return false;
        if (heard.empty()) return true;
        // The integer part of k × 0.02 × 2, exactly.
        const auto w = std::int64_t(k / 25);
        const double a = heard[std::size_t(std::min(std::max(w, std::int64_t(0)), last))].speech;
        const double b =
            heard[std::size_t(std::min(std::max(w - 1, std::int64_t(0)), last))].speech;
        return std::max(a, b) >= 0.4;
    };

    // Times are whole frames apart; the slack keeps exact gaps and lengths on the right side.
    constexpr double slack = 1e-9;
    std::size_t k = 0;
    const std::size_t n = levels.size();
    while (k < n) {
        if (!voiced(k)) {
            ++k;
            continue;
        }
        const std::size_t a = k;
        while (k < n && voiced(k)) ++k;
        const double start = double(a) / 50;  // a × 0.02 s
        const double end = std::min(double(k) / 50, duration);
        // A run ending at 0.2 s and one starting at 0.5 s become one span; a start at 0.52 s opens
        // a new one.
        if (!spans.empty() && start - spans.back().end <= 0.3 + slack) {
            spans.back().end = end;
        } else {
            spans.push_back({start, end});
        }
    }
    // Short spans go only after merging, so that brief bursts close together survive as one: two
    // of 0.1 s with 0.1 s between them make 0.3 s. Alone, 8 frames (0.16 s) stay and 7 are
    // dropped.
    std::erase_if(spans, [](const Span& s) { return s.end - s.start < 0.16 - slack; });
    return spans;
}

std::optional<double> SoundProfile::integratedLoudness(
    const Meter& meter, const std::optional<std::vector<Span>>& spans) {
    const std::vector<double>& steps = meter.stepEnergy;
    // Four steps make one 400 ms block. This check also keeps the unsigned `steps.size() - 3`
    // below from wrapping.
    if (steps.size() < 4) return std::nullopt;
    std::vector<double> blocks;
    blocks.reserve(steps.size() - 3);
    for (std::size_t i = 0; i + 4 <= steps.size(); ++i) {
        if (spans) {
            // Block i covers steps i to i + 3: for i = 3 that is 0.3 to 0.7 s, with its centre at
            // 0.5 s.
            const double centre = double(i + 2) / 10;  // (i + 2) × 0.1 s, correctly rounded
            const bool inside = std::any_of(spans->begin(), spans->end(), [&](const Span& s) {
                return s.start <= centre && centre <= s.end;
            });
            if (!inside) continue;
        }
        blocks.push_back((steps[i] + steps[i + 1] + steps[i + 2] + steps[i + 3]) / 4);
    }
    double sum = 0;
    std::size_t count = 0;
    for (double power : blocks) {
        if (blockLoudness(power) > -70) {
            sum += power;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    // The relative gate comes from the mean power of the blocks that passed -70, not from the mean
    // of their levels. Two blocks of power 0.01 and 0.0001 average 0.00505, or -23.66, which puts
    // the gate at -33.66. The second block, at -40.69, drops out and the result is -20.69.
    const double relative = blockLoudness(sum / double(count)) - 10;
    double gated = 0;
    std::size_t kept = 0;
    for (double power : blocks) {
        const double level = blockLoudness(power);
        if (level > -70 && level > relative) {
            gated += power;
            ++kept;
        }
    }
    if (kept == 0) return std::nullopt;
    return blockLoudness(gated / double(kept));
}

PELMORA_DEFINE_RECORD(SoundProfile::Span, start, end)
PELMORA_DEFINE_RECORD(SoundProfile, version, duration, speech, speechShare, musicShare, loudness,
                      speechLoudness, peak)

}  // namespace pelmora
