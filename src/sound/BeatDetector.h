#pragma once
// The tempo and beat times of a sound: its samples read as mono at 11025 Hz, an onset envelope
// (how sharply the energy rises frame to frame, the bass weighted up), the beat period by
// autocorrelation leaning towards 120 BPM, refined between frames, and the phase that lands
// most beats on onsets. Stateless; any thread (reading blocks on the file).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pelmora::BeatDetector {

struct Result {
    double bpm = 120;           // beats per minute, not rounded
    std::vector<double> beats;  // seconds from the start of the samples, ascending
    bool operator==(const Result&) const = default;
};

// The rate every caller reads and detects at.
inline constexpr double sampleRate = 11025;
// Source frames converted per step, and samples per envelope frame.
inline constexpr std::int64_t stepFrames = 32768;
inline constexpr std::size_t frameSamples = 256;
// Fewest samples that give an envelope, and fewest envelope frames that give a detection.
inline constexpr std::size_t minEnvelopeSamples = 768;
inline constexpr std::size_t minDetectionFrames = 17;

// Frames of the output buffer that one step of `sourceRate` converts into: what 32768 source
// frames become at 11025 Hz, plus 64 (7590 for 48 kHz).
std::int64_t outputBufferFrames(double sourceRate);

// The file's first sound stream as mono 32-bit floats at 11025 Hz, channels mixed down, within
// `range` (start and end in seconds of the file) when given. A range that is empty, lies past
// the end or is not made of finite numbers gives no samples. Throws the media layer's
// MediaError (a std::runtime_error with its reason) when the file cannot be opened, and AIError
// "This sound can't be read" when it holds no readable sound or cannot be converted. A decoding
// failure after some output ends the reading with what was read.
std::vector<float> readSamples(const std::filesystem::path& url,
                               std::optional<std::pair<double, double>> range = std::nullopt);

// One value per frame of 256 samples; empty under 768 samples.
std::vector<float> computeOnsetEnvelope(std::span<const float> samples);

// Tempo and beats of samples at `rate` samples a second: 120 BPM and no beats for fewer than
// 17 envelope frames, and for a sound without clear onsets to lay beats on (silence, a steady
// tone, a single start).
Result detect(std::span<const float> samples, double rate);
// The same from an onset envelope of frames of 256 samples at `rate`.
Result detectEnvelope(std::span<const float> envelope, double rate);

}  // namespace pelmora::BeatDetector
