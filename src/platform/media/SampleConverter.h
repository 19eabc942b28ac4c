#pragma once
// Interleaved PCM as a device gives it (any common sample type, rate and channel count) turned
// into mono float samples (the mean of the channels) at one rate, chunk by chunk, through
// libswresample.

#include <cstddef>
#include <memory>
#include <vector>

namespace pelmora {

enum class PcmType { uint8, int16, int32, float32 };

struct PcmShape {
    PcmType type = PcmType::float32;
    int sampleRate = 48000;
    int channels = 1;
    bool operator==(const PcmShape&) const = default;
};

class SampleConverter {
public:
    // Throws MediaError (format) for a shape that can't be converted.
    SampleConverter(const PcmShape& input, int outputRate);
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    static std::size_t bytesPerFrame(const PcmShape& shape);

    // Converts whole input frames of `bytes` (a trailing part frame is ignored) and appends the
    // mono samples made to `out`. Throws MediaError (format) when the converter fails.
    void convert(const void* bytes, std::size_t size, std::vector<float>& out);
    // Appends what the resampler still holds.
    void flush(std::vector<float>& out);

private:
    void run(const std::uint8_t* input, int frames, std::vector<float>& out);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
