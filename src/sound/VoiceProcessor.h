#pragma once
// The voice clean-up of a track: inside each span of the timeline, a fixed chain whose
// strength follows the span's amount (input trim, an 80 Hz high-pass, a cut around 250 Hz, a
// presence boost around 3 kHz, a soft-knee compressor with make-up gain and a peak limiter at
// -1 dBFS); outside every span the audio passes untouched.
//
// A tap is a per-track callback on float buffers, interleaved or one buffer per channel, that
// the audio mix calls with each buffer's start time on the timeline. It runs on the audio
// thread: one tap belongs to one track, takes no lock and allocates nothing per buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/dsp/Biquad.h"

namespace pelmora {

class VoiceProcessor {
public:
    struct Span {
        double start = 0;  // seconds on the timeline
        double end = 0;
        double amount = 1;  // 0 < amount ≤ 1
        double trim = 0;    // input gain, dB
        bool operator==(const Span&) const = default;
    };
    using Biquad = pelmora::Biquad;

    // The processing format, as the mix describes its buffers.
    struct Format {
        static constexpr std::uint32_t isFloat = 0x1;
        static constexpr std::uint32_t isNonInterleaved = 0x20;
        double sampleRate = 48000;
        std::uint32_t formatFlags = isFloat;
        std::uint32_t bitsPerChannel = 32;
        std::uint32_t channelsPerFrame = 2;
    };
    // One buffer of the list handed to `process`: all channels interleaved (the first buffer)
    // or one channel (one buffer per channel).
    struct Buffer {
        std::uint32_t channels = 0;
        std::uint32_t bytes = 0;
        void* data = nullptr;
    };

    static constexpr double defaultRate = 48000;
    static constexpr float ceiling = 0.8912509f;  // -1 dBFS
    static constexpr double spanTolerance = 0.001;

    // The tap of a track: none without spans. The spans are sorted by start (stable).
    static std::shared_ptr<VoiceProcessor> makeTap(std::vector<Span> spans);

    explicit VoiceProcessor(std::vector<Span> spans);

    // For the channel count and rate of the processing format (a rate of 0 or less counts as
    // 48 kHz); resets every state. `maxFrames` is the largest buffer to come.
    void prepare(std::size_t maxFrames, const Format& format);
    void unprepare() {}
    // Cleans fetched audio in place. Only 32-bit float buffers with a finite start time are
    // processed; anything else passes unchanged.
    void process(std::span<Buffer> buffers, std::size_t frames, double time);
    // The same on channel pointers: channel c's samples at channels[c][i × stride].
    void processChannels(float* const* channels, std::size_t channelCount, std::size_t stride,
                         std::size_t frames, double time);

    const std::vector<Span>& spans() const { return spans_; }
    double rate() const { return rate_; }
    int current() const { return current_; }
    float envelope() const { return envelope_; }
    float limit() const { return limit_; }
    const std::vector<std::vector<Biquad>>& filters() const { return filters_; }

private:
    void prepareChannels(std::size_t channels, double rate);
    // The span for a buffer starting at `time`, or none; entering a span resets the states.
    const Span* findSpan(double time);
    void shape(double amount);

    std::vector<Span> spans_;
    double rate_ = defaultRate;
    std::vector<std::vector<Biquad>> filters_;
    double shaped_ = -1;
    float envelope_ = 0;
    float limit_ = 0;
    int current_ = -1;
    Format format_;
    std::vector<float*> pointers_;  // channel pointers of a buffer list, sized at prepare
};

}  // namespace pelmora
