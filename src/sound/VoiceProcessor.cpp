/*
 * Filters, compresses and limits audio in place wherever a buffer starts inside a span. The format
 * given to prepare decides how process turns a buffer list into channel pointers for
 * processChannels, which looks up the span, tunes the filters to its amount and runs the samples.
 * Filter memory, envelope_ and limit_ carry over from one buffer to the next, so levels do not
 * jump at the seams. The span at the buffer's start time governs all its frames.
 */
#include "sound/VoiceProcessor.h"

#include <algorithm>
#include <cmath>

namespace pelmora {
namespace {

constexpr float kDBPerOctave = 6.020599913f;    // 20 · log10(2)
constexpr float kOctavesPerDB = 0.1660964047f;  // log2(10) / 20
constexpr float kneeStart = 0.0707945784f;      // -23 dBFS: 3 dB under the -20 dBFS threshold

}  // namespace

std::shared_ptr<VoiceProcessor> VoiceProcessor::makeTap(std::vector<Span> spans) {
    if (spans.empty()) return nullptr;
    return std::make_shared<VoiceProcessor>(std::move(spans));
}

VoiceProcessor::VoiceProcessor(std::vector<Span> spans) : spans_(std::move(spans)) {
    // findSpan takes the first match in this order, so on entry to overlapping spans the one that
    // starts earlier is chosen.
    std::stable_sort(spans_.begin(), spans_.end(),
                     [](const Span& a, const Span& b) { return a.start < b.start; });
}

void VoiceProcessor::prepare(std::size_t maxFrames, const Format& format) {
    (void)maxFrames;
    format_ = format;
    prepareChannels(format.channelsPerFrame, format.sampleRate);
}

void VoiceProcessor::prepareChannels(std::size_t channels, double rate) {
    // NaN fails this comparison too and gives the default rate.
    rate_ = rate > 0 ? rate : defaultRate;
    filters_.assign(std::max<std::size_t>(channels, 1), std::vector<Biquad>(3));
    pointers_.assign(std::max<std::size_t>(channels, 1), nullptr);
    // No valid amount equals -1, so the next call to shape is sure to set coefficients on the
    // filters just created.
    shaped_ = -1;
    envelope_ = limit_ = 0;
    current_ = -1;
}

void VoiceProcessor::process(std::span<Buffer> buffers, std::size_t frames, double time) {
    const bool isFloat =
        (format_.formatFlags & Format::isFloat) != 0 && format_.bitsPerChannel == 32;
    if (!isFloat || !std::isfinite(time) || buffers.empty()) return;
    if ((format_.formatFlags & Format::isNonInterleaved) != 0) {
        std::size_t count = 0;
        // Buffers without data are left out of the count, and the pointers are packed in the same
        // way below.
        for (const Buffer& buffer : buffers) count += buffer.data ? 1 : 0;
        // A new channel count prepares again (and only then allocates).
        if (count != filters_.size()) prepareChannels(count, rate_);
        count = 0;
        for (const Buffer& buffer : buffers)
            if (buffer.data) pointers_[count++] = static_cast<float*>(buffer.data);
        processChannels(pointers_.data(), count, 1, frames, time);
        return;
    }
    const std::size_t channels = format_.channelsPerFrame;
    if (!buffers[0].data || channels == 0) return;
    if (channels != filters_.size()) prepareChannels(channels, rate_);
    float* base = static_cast<float*>(buffers[0].data);
    // Channel c begins c samples into the first frame and advances by the channel count: in
    // stereo, the right sample of frame i is base[2i + 1].
    for (std::size_t c = 0; c < channels; ++c) pointers_[c] = base + c;
    processChannels(pointers_.data(), channels, channels, frames, time);
}

const VoiceProcessor::Span* VoiceProcessor::findSpan(double time) {
    // A buffer may start up to 1 ms early and still belong: 4.9995 lies in a span that starts at
    // 5. The end is exclusive.
    const auto contains = [time](const Span& s) {
        return s.start - spanTolerance <= time && time < s.end;
    };
    // The current span is tried first, which saves the search and keeps its states. Where one span
    // ends at 5 and another begins there, a buffer at 4.9995 stays with the first.
    if (current_ >= 0 && std::size_t(current_) < spans_.size() && contains(spans_[current_]))
        return &spans_[current_];
    const auto found = std::find_if(spans_.begin(), spans_.end(), contains);
    if (found == spans_.end()) {
        // Forgetting the span on leaving makes a later return to it start with cleared states.
        current_ = -1;
        return nullptr;
    }
    current_ = int(found - spans_.begin());
    envelope_ = limit_ = 0;
    for (std::vector<Biquad>& chain : filters_)
        for (Biquad& filter : chain) filter.reset();
    return &*found;
}

void VoiceProcessor::shape(double amount) {
    if (amount == shaped_) return;
    shaped_ = amount;
    const Biquad highPass = Biquad::highPass(rate_, 80, 0.707);
    // Both peaking gains scale with the amount: at 0.5 the cut is -1.5 dB and the boost 1.25 dB.
    // The high-pass stays the same.
    const Biquad cut = Biquad::peaking(rate_, 250, 1.2, -3 * amount);
    const Biquad boost = Biquad::peaking(rate_, 3000, 1.0, 2.5 * amount);
    for (std::vector<Biquad>& chain : filters_) {
        chain[0].setCoefficients(highPass);
        chain[1].setCoefficients(cut);
        chain[2].setCoefficients(boost);
    }
}

void VoiceProcessor::processChannels(float* const* channels, std::size_t channelCount,
                                     std::size_t stride, std::size_t frames, double time) {
    if (frames == 0 || channelCount == 0) return;
    if (channelCount != filters_.size()) prepareChannels(channelCount, rate_);
    const Span* span = findSpan(time);
    if (!span) return;
    shape(span->amount);

    const double amount = span->amount;
    const float trimGain = float(std::pow(10.0, span->trim / 20));
    // Make-up grows from 3 dB towards 6 dB: an amount of 1 gives 6 dB, a factor of about 2.
    const float makeUp = float(std::pow(10.0, (3 * amount + 3) / 20));
    // The compression ratio is 2 · amount + 1, and slope is the part of each dB over the threshold
    // that is removed: 2/3 at an amount of 1 (3:1), 1/2 at 0.5 (2:1).
    const float slope = float(1 - 1 / (2 * amount + 1));
    // Smoothing factors per sample for time constants of 12 ms, 180 ms, 0.8 ms and 50 ms; at 48
    // kHz the first is about 0.99827.
    const float attack = float(std::exp(-1 / (rate_ * 0.012)));
    const float release = float(std::exp(-1 / (rate_ * 0.18)));
    const float limitAttack = float(std::exp(-1 / (rate_ * 0.0008)));
    const float limitRelease = float(std::exp(-1 / (rate_ * 0.05)));

    float envelope = envelope_, limit = limit_;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = i * stride;
        float peak = 0;
        for (std::size_t c = 0; c < channelCount; ++c) {
            Biquad* chain = filters_[c].data();
            float y = channels[c][at] * trimGain;
            y = chain[0].process(y);
            y = chain[1].process(y);
            y = chain[2].process(y);
            channels[c][at] = y;
            // The loudest channel drives one gain for all of them, so the stereo balance does not
            // shift.
            peak = std::max(peak, std::abs(y));
        }
        envelope = peak + (envelope - peak) * (envelope < peak ? attack : release);
        // Below the knee (envelope under -23 dBFS) the gain is the make-up alone; above it the
        // logarithm and power go through base 2, the fastest forms the library has.
        float gain = makeUp;
        if (envelope > kneeStart) {
            const float over = kDBPerOctave * std::log2(std::max(envelope, 1e-6f)) + 20;
            // Within 3 dB of the threshold the curve is quadratic. With a slope of 2/3, a level at
            // the threshold loses 0.5 dB and one 10 dB over loses 6.7 dB; at 3 dB over, both forms
            // give 3 · slope, so there is no step.
            const float reduction = over >= 3 ? slope * over : slope * (over + 3) * (over + 3) / 12;
            gain = makeUp * std::exp2(-reduction * kOctavesPerDB);
        }
        const float target = peak * gain;
        limit = target + (limit - target) * (limit < target ? limitAttack : limitRelease);
        const float finalGain = limit > ceiling ? gain * ceiling / limit : gain;
        for (std::size_t c = 0; c < channelCount; ++c) {
            float& sample = channels[c][at];
            // The limiter needs a moment to react, so the clamp stops the peaks that arrive before
            // it has.
            sample = std::clamp(sample * finalGain, -ceiling, ceiling);
        }
    }
    envelope_ = envelope;
    limit_ = limit;
}

}  // namespace pelmora
