// Device samples of any common form turned into 48 kHz mono float: the length scales with the
// rate, the pitch and level stay (mono is the mean of the channels).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/SampleConverter.h"
#include "support/ToneInput.h"

namespace pelmora {
namespace {

// One second of a 1 kHz tone of amplitude 0.5 on every channel, in the shape's encoding.
std::vector<std::uint8_t> tone(const PcmShape& shape) {
    const std::size_t frames = std::size_t(shape.sampleRate);
    // Sized from bytesPerFrame, so the writes through the moving pointer below fill the buffer
    // exactly.
    std::vector<std::uint8_t> bytes(frames * SampleConverter::bytesPerFrame(shape));
    std::uint8_t* at = bytes.data();
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * std::numbers::pi * 1000 * double(i) / shape.sampleRate);
        for (int c = 0; c < shape.channels; ++c) {
            switch (shape.type) {
                // Unsigned 8-bit sound has its silence at 128, so a tone of amplitude 0.5 swings
                // between about 65 and 192.
                case PcmType::uint8: *at++ = std::uint8_t(std::lround(128 + v * 127)); break;
                case PcmType::int16: {
                    const auto s = std::int16_t(std::lround(v * 32767));
                    // Copied as bytes in the machine's own order, which needs no alignment of the
                    // target.
                    std::memcpy(at, &s, 2);
                    at += 2;
                    break;
                }
                case PcmType::int32: {
                    const auto s = std::int32_t(std::lround(v * 2147483647.0));
                    std::memcpy(at, &s, 4);
                    at += 4;
                    break;
                }
                case PcmType::float32: {
                    const auto s = float(v);
                    std::memcpy(at, &s, 4);
                    at += 4;
                    break;
                }
            }
        }
    }
    return bytes;
}

TEST(SampleConverter, AnyDeviceFormToMono48kHz) {
    // Rates below, at and above 48 kHz, so the converter has to add samples, keep their number and
    // drop some.
    const PcmShape shapes[] = {{PcmType::int16, 44100, 2},
                               {PcmType::float32, 48000, 1},
                               {PcmType::int32, 96000, 1},
                               {PcmType::uint8, 22050, 2},
                               {PcmType::float32, 16000, 6}};
    for (const PcmShape& shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape.sampleRate << " Hz, " << shape.channels << " ch");
        SampleConverter converter(shape, 48000);
        const std::vector<std::uint8_t> bytes = tone(shape);
        std::vector<float> out;
        // In two uneven pieces.
        const std::size_t frameBytes = SampleConverter::bytesPerFrame(shape);
        // Rounded down to a whole frame, so that no sample is split: six float channels take 24
        // bytes a frame, and a third of 384000 bytes, 128000, becomes 127992.
        const std::size_t cut = (bytes.size() / 3 / frameBytes) * frameBytes;
        converter.convert(bytes.data(), cut, out);
        converter.convert(bytes.data() + cut, bytes.size() - cut, out);
        // Resampling holds back some samples while it waits for more input. Flushing appends them
        // to the same vector, which then holds the whole second.
        converter.flush(out);
        EXPECT_NEAR(double(out.size()), 48000, 64);
        // The window from 0.1 s to 0.9 s leaves out the resampler's start and end.
        EXPECT_NEAR(testing::risingCrossingFrequency(out, 48000, 1, 4800, 43200), 1000, 5);
        double peak = 0;
        for (std::size_t i = 4800; i < 43200; ++i) peak = std::max(peak, double(std::abs(out[i])));
        // The channels are equal, so their mean keeps 0.5, while a plain sum of two would peak at
        // 1.0.
        EXPECT_NEAR(peak, 0.5, 0.03);
    }
    // A rate or channel count of zero is refused on construction, before any samples arrive.
    EXPECT_THROW(SampleConverter({PcmType::int16, 0, 1}, 48000), MediaError);
    EXPECT_THROW(SampleConverter({PcmType::int16, 48000, 0}, 48000), MediaError);
}

}  // namespace
}  // namespace pelmora
