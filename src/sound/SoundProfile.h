#pragma once
// What a sound holds, as measured once per library asset: where someone speaks, how much of
// it is speech and how much music, how loud the whole and the speech are, and its peak.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "model/JsonRecord.h"
#include "platform/dsp/KWeighting.h"

namespace pelmora {

struct SoundProfile {
    // One stretch of speech, in seconds of the source file.
    struct Span {
        double start = 0;
        double end = 0;
        bool operator==(const Span&) const = default;
    };

    // One classifier window (1 s, a new one every 0.5 s).
    struct Heard {
        double time = 0;    // start of the window, seconds
        double speech = 0;  // confidence for speech
        double music = 0;   // the larger of the confidences for music and singing
        bool operator==(const Heard&) const = default;
    };

    // Collects the classifier's windows in the order they come.
    struct Listener {
        std::vector<Heard> heard;
        void hear(double time, double speech, double music, double singing);
    };

    // One channel's K-weighting; its state runs on from one buffer to the next.
    struct Weighting {
        KWeighting setup;
    };

    // The working state of one analysis: loudness steps of 100 ms, speech-activity frames of
    // 20 ms and the sample peak, fed buffer by buffer. Partial steps and frames at the end
    // are never counted.
    struct Meter {
        static constexpr std::int64_t stepFrames = 4800;  // 100 ms at 48 kHz
        static constexpr std::int64_t frameFrames = 960;  // 20 ms at 48 kHz

        std::int64_t samples = 0;        // sample frames fed
        float peak = 0;                  // largest absolute sample, before weighting
        std::vector<double> stepEnergy;  // K-weighted channel energies summed, per 100 ms step
        std::vector<float> frameEnergy;  // mean square of the K-weighted mono mix, per 20 ms
        Weighting left, right;
        double stepSum = 0;
        std::int64_t stepCount = 0;
        float frameSum = 0;
        std::int64_t frameCount = 0;
        std::vector<float> l, r, wl, wr, mono;  // scratch, grown only for larger buffers

        // `frames` frames of interleaved stereo floats at 48 kHz.
        void feed(const float* interleaved, std::size_t frames);
    };

    // Profiles made by the current analysis; cached files of any other version are ignored.
    static constexpr int currentVersion = 2;
    static constexpr double sampleRate = 48000;

    int version = currentVersion;
    double duration = 0;                   // seconds
    std::vector<Span> speech;              // ascending and disjoint
    double speechShare = 0;                // 0...1
    double musicShare = 0;                 // 0...1
    std::optional<double> loudness;        // integrated loudness, LUFS
    std::optional<double> speechLoudness;  // of the speech spans only, LUFS
    double peak = -120;                    // dBFS; -120 for silence

    // The summed length of the speech spans.
    double totalSpeech() const;

    // Measures a sound or a movie's soundtrack, decoded to 48 kHz stereo in bounded pieces.
    // Any thread; touches no cache. Throws AIError "This clip has no sound." without a sound
    // stream, "Couldn't read the sound: " and the decoder's words when decoding fails or gives
    // no sample at all; the media layer's MediaError when the file can't be opened.
    static SoundProfile analyze(const std::filesystem::path& file);
    // The classifier's windows over the file (a second pass); empty on any failure.
    static std::vector<Heard> classify(const std::filesystem::path& file);
    // Speech spans from 20 ms frame energies, gated by an adaptive level threshold and, when
    // there are windows, confirmed by the classifier; close runs merged, short spans dropped.
    static std::vector<Span> speechSpans(const std::vector<float>& frameEnergy,
                                         const std::vector<Heard>& heard, double duration);
    // Gated integrated loudness (400 ms blocks, 75 % overlap) in LUFS; with spans, only the
    // blocks whose centre lies within one. None under 400 ms or when every block is gated.
    static std::optional<double> integratedLoudness(
        const Meter& meter, const std::optional<std::vector<Span>>& spans = std::nullopt);

    bool operator==(const SoundProfile&) const = default;
};

PELMORA_RECORD(SoundProfile::Span)
PELMORA_RECORD(SoundProfile)

}  // namespace pelmora
