#pragma once
// Plain PCM sound files (Core Audio Format, or WAV by extension) written and read through
// libavformat.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"

namespace pelmora {

enum class AudioSampleFormat {
    float32,  // little-endian 32-bit float
    int16,    // little-endian signed 16-bit
};

struct AudioFileSettings {
    int sampleRate = 16000;
    int channels = 1;
    AudioSampleFormat format = AudioSampleFormat::float32;
};

class AudioFileWriter {
public:
    // Creates (or replaces) the file; the container follows the extension: ".wav" gives WAV,
    // anything else CAF. Throws MediaError `format` for settings that can't be written and
    // `write` when the file can't be created.
    static std::unique_ptr<AudioFileWriter> create(const std::filesystem::path& file,
                                                   const AudioFileSettings& settings);
    ~AudioFileWriter();  // finishes the file when finish() was not called, ignoring errors
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    const AudioFileSettings& settings() const;

    // Appends frames of interleaved float samples (frames × channels values); 16-bit files get
    // them clamped and rounded. Throws MediaError `write`.
    void write(const float* interleaved, std::size_t frames);
    // Writes the file's trailer and closes it. Throws MediaError `write`.
    void finish();

private:
    struct State;
    explicit AudioFileWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Opens a sound file for reading in its own rate and channels, as float samples.
std::unique_ptr<AudioReader> openAudioFileForReading(const std::filesystem::path& file);

}  // namespace pelmora
