#pragma once
// Decodes the sound of a media file, or of one stretch of it, as interleaved 32-bit float
// samples at a chosen rate and channel count.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/MediaError.h"

namespace pelmora {

// A stretch of a media file's timeline, in seconds.
struct AudioTimeRange {
    double from = 0;
    double to = 0;
};

struct AudioReadSettings {
    int sampleRate = 0;  // samples per second of the output; 0 keeps the file's own
    int channels = 0;    // 1 mixes down, 2 gives stereo; 0 keeps the file's own
    // Only this stretch, cut to the sample; absent reads everything. A start before 0
    // counts as 0; an end past the sound just ends with it.
    std::optional<AudioTimeRange> range;
};

class AudioReader {
public:
    // Opens the first sound stream (cover art aside) of a media file through the shared input
    // opener. Throws MediaError: `open` when the file isn't readable media, `noAudio` when it
    // has no sound, `range` for a range with ends that aren't finite or an end before the
    // start, `read` when the decoder can't start, `format` when the converter can't be made.
    static std::unique_ptr<AudioReader> open(const std::filesystem::path& file,
                                             const AudioReadSettings& settings);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Output format.
    int sampleRate() const;
    int channels() const;
    // The sound stream's own format.
    int sourceSampleRate() const;
    int sourceChannels() const;

    // Fills up to `capacity` frames (capacity × channels floats) and returns how many were
    // written; 0 once the sound (or the range) has ended. Throws MediaError `read` when
    // decoding fails part-way. Allocates nothing once warm.
    std::size_t read(float* out, std::size_t capacity);

private:
    struct State;
    explicit AudioReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
