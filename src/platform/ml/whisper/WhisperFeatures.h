#pragma once
// What Whisper checkpoints hear: 16 kHz mono samples in windows of 30 s, as 80 log-mel bins
// every 10 ms (a 400-sample Hann window), with Slaney's mel scale and filter norm as the
// checkpoints' own feature extractor builds them.

#include <vector>

namespace pelmora::ml {

inline constexpr int kWhisperRate = 16000;
inline constexpr int kWhisperWindowSamples = 30 * kWhisperRate;
inline constexpr int kWhisperHop = 160;
inline constexpr int kWhisperFft = 400;
inline constexpr int kWhisperWindowFrames = kWhisperWindowSamples / kWhisperHop;  // 3000
inline constexpr double kWhisperFrameSeconds = double(kWhisperHop) / kWhisperRate;  // 0.01
// The encoder halves the frame rate: one output position per 20 ms.
inline constexpr double kWhisperPositionSeconds = 2 * kWhisperFrameSeconds;

// The mel filter bank, mels × (fft / 2 + 1), row-major.
std::vector<float> slaneyMelFilters(int mels, int fft = kWhisperFft, int rate = kWhisperRate);

}  // namespace pelmora::ml
