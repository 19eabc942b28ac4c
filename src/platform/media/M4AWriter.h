#pragma once
// Sound written as AAC in an M4A file (48 kHz stereo unless asked otherwise), chunk by chunk. The
// file is written beside the destination and replaces it only in `finish`.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace pelmora {

class M4AWriter {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // True when FFmpeg has an AAC encoder.
    static bool isAvailable();

    // Throws MediaError: format when the encoder is missing, write when the file cannot be
    // created.
    explicit M4AWriter(const std::filesystem::path& destination, int sampleRate = kSampleRate,
                       int channels = kChannels);
    ~M4AWriter();
    M4AWriter(const M4AWriter&) = delete;
    M4AWriter& operator=(const M4AWriter&) = delete;

    // `frames` interleaved float frames following those written before.
    void write(const float* interleaved, std::size_t frames);
    std::int64_t framesWritten() const;
    // Flushes, writes the index first and replaces the destination. Throws MediaError (write);
    // the destination is then untouched.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
