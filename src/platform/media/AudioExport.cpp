#include "platform/media/AudioExport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace pelmora {

namespace {

using av::OutputContext;

constexpr std::array<int, 13> kAacRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};

void check(int code, MediaError::Kind kind = MediaError::Kind::write) {
    if (code < 0) throw MediaError(kind, av::errorText(code));
}

class M4AEncoder {
public:
    M4AEncoder(const std::filesystem::path& destination, int rate, int channels) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) throw MediaError(MediaError::Kind::format, "no AAC encoder");
        AVFormatContext* raw = nullptr;
        check(avformat_alloc_output_context2(&raw, nullptr, "ipod", nullptr),
              MediaError::Kind::format);
        output_.reset(raw);

        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_) throw MediaError(MediaError::Kind::format, "no AAC encoder");
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->sample_rate = rate;
        av_channel_layout_default(&encoder_->ch_layout, channels);
        encoder_->bit_rate = channels == 1 ? 96000 : 160000;
        encoder_->time_base = AVRational{1, rate};
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
            encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(avcodec_open2(encoder_.get(), codec, nullptr), MediaError::Kind::format);

        stream_ = avformat_new_stream(raw, nullptr);
        if (!stream_) throw MediaError(MediaError::Kind::format, av::errorText(AVERROR(ENOMEM)));
        check(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()),
              MediaError::Kind::format);
        stream_->time_base = encoder_->time_base;

        std::error_code absoluteError;
        const std::filesystem::path absolute =
            std::filesystem::absolute(destination, absoluteError);
        const std::string url = "file:" + (absolute.empty() ? destination : absolute).string();
        check(avio_open(&raw->pb, url.c_str(), AVIO_FLAG_WRITE));
        check(avformat_write_header(raw, nullptr));

        frame_ = av::makeFrame();
        packet_ = av::makePacket();
        if (!frame_ || !packet_) throw MediaError(MediaError::Kind::write, "out of memory");
        frameSize_ = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = rate;
        av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
        frame_->nb_samples = frameSize_;
        check(av_frame_get_buffer(frame_.get(), 0));
    }

    int frameSize() const { return frameSize_; }

    // Encodes `frames` interleaved frames (at most one encoder frame).
    void encode(const float* interleaved, int frames) {
        check(av_frame_make_writable(frame_.get()));
        const int channels = encoder_->ch_layout.nb_channels;
        frame_->nb_samples = frames;
        for (int c = 0; c < channels; ++c) {
            float* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
            for (int i = 0; i < frames; ++i) plane[i] = interleaved[i * channels + c];
        }
        frame_->pts = samples_;
        samples_ += frames;
        check(avcodec_send_frame(encoder_.get(), frame_.get()));
        drain();
    }

    void finish() {
        check(avcodec_send_frame(encoder_.get(), nullptr));
        drain();
        check(av_write_trailer(output_.get()));
        if (output_->pb && output_->pb->error < 0) check(output_->pb->error);
        check(avio_closep(&output_->pb));
    }

private:
    void drain() {
        while (true) {
            const int code = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code);
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            check(av_interleaved_write_frame(output_.get(), packet_.get()));
        }
    }

    OutputContext output_;
    av::CodecContext encoder_;
    AVStream* stream_ = nullptr;
    av::Frame frame_;
    av::Packet packet_;
    int frameSize_ = 1024;
    std::int64_t samples_ = 0;
};

void exportInto(const std::filesystem::path& source, const std::optional<AudioTimeRange>& range,
                const std::filesystem::path& destination) {
    std::unique_ptr<AudioReader> reader = AudioReader::open(source, {0, 0, range});
    const int sourceRate = reader->sourceSampleRate();
    const int sourceChannels = reader->sourceChannels();
    const int rate = std::find(kAacRates.begin(), kAacRates.end(), sourceRate) != kAacRates.end()
                         ? sourceRate
                         : 48000;
    const int channels = sourceChannels == 1 ? 1 : 2;
    if (rate != reader->sampleRate() || channels != reader->channels()) {
        reader = AudioReader::open(source, {rate, channels, range});
    }

    M4AEncoder encoder(destination, rate, channels);
    const int frameSize = encoder.frameSize();
    std::vector<float> buffer(static_cast<std::size_t>(frameSize * channels));
    while (true) {
        // The encoder takes whole frames; only the last may be short.
        std::size_t filled = 0;
        while (filled < static_cast<std::size_t>(frameSize)) {
            const std::size_t got = reader->read(buffer.data() + filled * channels,
                                                 static_cast<std::size_t>(frameSize) - filled);
            if (got == 0) break;
            filled += got;
        }
        if (filled > 0) encoder.encode(buffer.data(), static_cast<int>(filled));
        if (filled < static_cast<std::size_t>(frameSize)) break;
    }
    encoder.finish();
}

}  // namespace

void exportAudioToM4A(const std::filesystem::path& source, std::optional<AudioTimeRange> range,
                      const std::filesystem::path& destination) {
    try {
        exportInto(source, range, destination);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        throw;
    }
}

}  // namespace pelmora
