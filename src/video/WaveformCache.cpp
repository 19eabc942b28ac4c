/*
 * Decodes an asset's sound into scaled peak levels and remembers them by asset. loadPeaks looks in
 * the map first, then finds the file, has readPeaks decode it and stores the result. The lock
 * guards the map and the counter but is not held during the decoding, so two threads may read the
 * same asset at once.
 */
#include "video/WaveformCache.h"

#include <algorithm>
#include <cmath>

#include "platform/media/AudioReader.h"
#include "storage/AssetFiles.h"

namespace pelmora {

WaveformCache& WaveformCache::shared() {
    // Never deleted, so a thread still using it at exit does not meet a destroyed cache.
    static WaveformCache* cache = new WaveformCache;
    return *cache;
}

std::int64_t WaveformCache::reads() const {
    std::lock_guard guard(lock_);
    return reads_;
}

std::optional<std::vector<float>> WaveformCache::readPeaks(const std::filesystem::path& file) {
    std::unique_ptr<AudioReader> reader;
    try {
        reader = AudioReader::open(file, {kSampleRate, 1, std::nullopt});
    } catch (const MediaError& error) {
        if (error.kind() == MediaError::Kind::noAudio) return std::vector<float>{};
        return std::nullopt;
    }
    if (!reader) return std::nullopt;
    std::vector<float> peaks;
    std::vector<float> block(kSamplesPerPeak * 50);
    // Both carry over from block to block, as a read may end inside a group. A last group short of
    // 160 samples adds no peak: 400 samples give two.
    float pending = 0;
    int counted = 0;
    try {
        for (;;) {
            const std::size_t got = reader->read(block.data(), block.size());
            if (got == 0) break;
            for (std::size_t i = 0; i < got; ++i) {
                // The 16-bit sample's size, as the peaks are defined on 16-bit samples.
                const float sample = std::clamp(block[i], -1.0f, 32767.0f / 32768.0f);
                const float level = std::abs(std::round(sample * 32768.0f)) / 32768.0f;
                pending = std::max(pending, level);
                if (++counted == kSamplesPerPeak) {
                    peaks.push_back(pending);
                    pending = 0;
                    counted = 0;
                }
            }
        }
    } catch (const MediaError&) {
        return std::nullopt;  // cut short: perhaps still being written
    }
    const float largest = peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end());
    // A largest peak of 0.02 is divided by 0.05 and becomes 0.4, so near-silence does not fill the
    // full height.
    const float divisor = std::max(largest, kLeastDivisor);
    for (float& peak : peaks) peak = std::min(peak / divisor, 1.0f);
    return peaks;
}

std::vector<float> WaveformCache::loadPeaks(const Uuid& assetID) {
    {
        std::lock_guard guard(lock_);
        if (const auto found = peaks_.find(assetID); found != peaks_.end()) return found->second;
    }
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID);
    if (!file) return {};
    std::optional<std::vector<float>> peaks = readPeaks(*file);
    std::lock_guard guard(lock_);
    // A failed read counts too; an asset without a file has already returned.
    ++reads_;
    if (!peaks) return {};
    peaks_[assetID] = *peaks;  // the later store wins
    return std::move(*peaks);
}

}  // namespace pelmora
