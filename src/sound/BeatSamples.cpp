// Reading a sound for beat detection through the media layer's reader: the file's first sound
// stream mixed down to one channel at 11025 Hz, read one step of output buffer at a time.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/AIError.h"
#include "platform/media/AudioReader.h"
#include "sound/BeatDetector.h"

namespace pelmora::BeatDetector {
namespace {

constexpr const char* unreadableMessage = "This sound can't be read";

// The reader, with its refusals told as the detector tells them: a file that cannot be opened
// keeps the media layer's reason; a file without readable sound can't be read.
std::unique_ptr<AudioReader> openReader(const std::filesystem::path& url,
                                        const AudioReadSettings& settings) {
    try {
        return AudioReader::open(url, settings);
    } catch (const MediaError& error) {
        if (error.kind() == MediaError::Kind::open) throw;
        throw AIError(unreadableMessage);
    }
}

}  // namespace

std::vector<float> readSamples(const std::filesystem::path& url,
                               std::optional<std::pair<double, double>> range) {
    AudioReadSettings settings{static_cast<int>(sampleRate), 1, std::nullopt};
    bool empty = false;
    if (range) {
        const double from = std::max(0.0, range->first);
        const double to = range->second;
        empty = !std::isfinite(range->first) || !std::isfinite(to) || !(from < to);
        if (!empty) settings.range = AudioTimeRange{from, to};
    }
    // The file is opened even for an empty range, so an unreadable file still says so.
    const std::unique_ptr<AudioReader> reader = openReader(url, settings);
    if (empty) return {};

    std::vector<float> samples;
    std::vector<float> buffer(
        static_cast<std::size_t>(outputBufferFrames(reader->sourceSampleRate())));
    try {
        while (const std::size_t made = reader->read(buffer.data(), buffer.size()))
            samples.insert(samples.end(), buffer.begin(), buffer.begin() + made);
    } catch (const MediaError&) {
        // A decoding failure part-way ends the reading with what was read.
    }
    return samples;
}

}  // namespace pelmora::BeatDetector
