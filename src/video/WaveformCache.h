#pragma once
// Peak levels of assets' sound for the timeline's waveforms: 50 a second (the largest of each
// 160 samples of the sound read at 8000 Hz, one channel), divided by the largest peak (at
// least 0.05) and capped at 1. Read once per asset and kept for the process; a file without a
// sound track keeps an empty list, while a read that fails otherwise (a file still being
// written) is not kept, so a later request reads again.
//
// `loadPeaks` reads files: call it off the main thread. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/Uuid.h"

namespace pelmora {

class WaveformCache {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kSamplesPerPeak = 160;
    static constexpr int kPeaksPerSecond = kSampleRate / kSamplesPerPeak;
    static constexpr float kLeastDivisor = 0.05f;

    static WaveformCache& shared();

    // The asset's peaks; empty without a file or without sound.
    std::vector<float> loadPeaks(const Uuid& assetID);
    // The peaks of a file; none when it cannot be read now (worth another try later), an
    // empty list when it has no sound track.
    static std::optional<std::vector<float>> readPeaks(const std::filesystem::path& file);
    // Times a file was read, for the tests of what is kept.
    std::int64_t reads() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<Uuid, std::vector<float>> peaks_;
    std::int64_t reads_ = 0;
};

}  // namespace pelmora
