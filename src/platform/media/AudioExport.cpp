/*
 * Copies the sound of a source through an AudioReader into an M4AWriter, 4096 frames at a time,
 * until a read gives 0. The source is opened before the writer exists, so one that can't be read
 * fails before the destination is involved.
 */
#include "platform/media/AudioExport.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/media/M4AWriter.h"

namespace pelmora {

namespace {

constexpr std::array<int, 13> kAacRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};

}  // namespace

void exportAudioToM4A(const std::filesystem::path& source, std::optional<AudioTimeRange> range,
                      const std::filesystem::path& destination) {
    std::unique_ptr<AudioReader> reader = AudioReader::open(source, {0, 0, range});
    const int sourceRate = reader->sourceSampleRate();
    const int sourceChannels = reader->sourceChannels();
    const int rate = std::find(kAacRates.begin(), kAacRates.end(), sourceRate) != kAacRates.end()
                         ? sourceRate
                         : 48000;
    const int channels = sourceChannels == 1 ? 1 : 2;
    // A source at 22050 Hz with six channels gives 22050 and 2, so it is opened again to be mixed
    // down; nothing has been read from the first reader yet.
    if (rate != reader->sampleRate() || channels != reader->channels()) {
        reader = AudioReader::open(source, {rate, channels, range});
    }

    M4AWriter writer(destination, rate, channels);
    std::vector<float> buffer(std::size_t{4096} * channels);
    while (const std::size_t got = reader->read(buffer.data(), 4096))
        writer.write(buffer.data(), got);
    writer.finish();
}

}  // namespace pelmora
