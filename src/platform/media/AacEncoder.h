#pragma once
// The AAC sound stream of a file being muxed: interleaved float samples in, whole encoder
// frames out, written to the muxer in order.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/media/FFmpeg.h"

namespace pelmora {

class AacEncoder {
public:
    static constexpr int kBitRatePerChannel = 96000;

    // True when FFmpeg has an AAC encoder.
    static bool isAvailable();

    // Adds the stream to `output` (before its header is written). Throws MediaError (format)
    // when the encoder cannot be opened. With `muxing`, packets go to the muxer under that lock,
    // so that another stream's packets can be written from another thread.
    AacEncoder(AVFormatContext* output, int sampleRate, int channels,
               std::mutex* muxing = nullptr);

    AVStream* stream() const { return stream_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Samples per channel handed in so far.
    std::int64_t samplesWritten() const { return written_; }

    // Buffers `frames` interleaved frames and encodes every whole encoder frame. Throws
    // MediaError (write).
    void write(const float* interleaved, std::size_t frames);
    // Encodes what is buffered and drains the encoder.
    void finish();

private:
    void encodeBuffered(int frames);
    void drain();

    AVFormatContext* output_;
    std::mutex* muxing_;
    av::CodecContext encoder_;
    AVStream* stream_ = nullptr;
    av::Frame frame_;
    av::Packet packet_;
    int sampleRate_;
    int channels_;
    int frameSize_ = 1024;
    std::vector<float> pending_;  // interleaved, less than one encoder frame
    std::int64_t encoded_ = 0;
    std::int64_t written_ = 0;
};

}  // namespace pelmora
