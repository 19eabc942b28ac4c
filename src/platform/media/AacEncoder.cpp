/*
 * Encodes interleaved float samples to AAC and muxes the packets into a stream it adds to the
 * caller's output. write() gathers samples in pending_ until a codec frame is full,
 * encodeBuffered() spreads them over the channel planes, and drain() passes on whatever packets
 * are ready. The object has to be made before the container's header is written, because it adds
 * the stream. finish() comes last: the encoder takes no more samples after it.
 */
#include "platform/media/AacEncoder.h"

#include <algorithm>

#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace pelmora {

namespace {

void check(int code, MediaError::Kind kind = MediaError::Kind::write) {
    if (code < 0) throw MediaError(kind, av::errorText(code));
}

}  // namespace

bool AacEncoder::isAvailable() {
    return avcodec_find_encoder(AV_CODEC_ID_AAC) != nullptr;
}

AacEncoder::AacEncoder(AVFormatContext* output, int sampleRate, int channels,
                       std::mutex* muxing)
    : output_(output), muxing_(muxing), sampleRate_(sampleRate), channels_(channels) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw MediaError(MediaError::Kind::format, "no AAC encoder");
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) throw MediaError(MediaError::Kind::format, "no AAC encoder");
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = sampleRate;
    av_channel_layout_default(&encoder_->ch_layout, channels);
    encoder_->bit_rate = static_cast<std::int64_t>(kBitRatePerChannel) * channels;
    encoder_->time_base = AVRational{1, sampleRate};
    // Some containers keep the codec configuration in their header instead of in the packets. The
    // flag must be set before the encoder is opened, and the parameters are copied after, when
    // that configuration exists.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    check(avcodec_open2(encoder_.get(), codec, nullptr), MediaError::Kind::format);

    stream_ = avformat_new_stream(output, nullptr);
    if (!stream_) throw MediaError(MediaError::Kind::format, av::errorText(AVERROR(ENOMEM)));
    check(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()),
          MediaError::Kind::format);
    stream_->time_base = encoder_->time_base;

    frame_ = av::makeFrame();
    packet_ = av::makePacket();
    if (!frame_ || !packet_) throw MediaError(MediaError::Kind::write, "out of memory");
    frameSize_ = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = sampleRate;
    // av_frame_get_buffer sizes the planes from the format, channel layout and sample count, so
    // all three are set first.
    check(av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout));
    frame_->nb_samples = frameSize_;
    check(av_frame_get_buffer(frame_.get(), 0));
    pending_.reserve(static_cast<std::size_t>(frameSize_ * channels));
}

void AacEncoder::write(const float* interleaved, std::size_t frames) {
    written_ += static_cast<std::int64_t>(frames);
    const std::size_t whole = static_cast<std::size_t>(frameSize_);
    // With 1024-sample frames, two calls of 700 encode one frame: the second call adds 324 to fill
    // it and leaves 376 pending.
    while (frames > 0) {
        const std::size_t have = pending_.size() / channels_;
        const std::size_t take = std::min(frames, whole - have);
        pending_.insert(pending_.end(), interleaved, interleaved + take * channels_);
        interleaved += take * channels_;
        frames -= take;
        if (pending_.size() / channels_ == whole) encodeBuffered(frameSize_);
    }
}

void AacEncoder::finish() {
    // The remainder goes out as a short frame, which the encoder accepts only as the last one. The
    // null frame after it starts the flush.
    if (!pending_.empty()) encodeBuffered(static_cast<int>(pending_.size() / channels_));
    check(avcodec_send_frame(encoder_.get(), nullptr));
    drain();
}

void AacEncoder::encodeBuffered(int frames) {
    // The encoder may still hold a reference to the previous frame's samples; this gives the frame
    // a buffer of its own before they are overwritten.
    check(av_frame_make_writable(frame_.get()));
    frame_->nb_samples = frames;
    for (int c = 0; c < channels_; ++c) {
        float* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
        for (int i = 0; i < frames; ++i)
            plane[i] = pending_[static_cast<std::size_t>(i * channels_ + c)];
    }
    pending_.clear();
    // The time base is one sample, so the timestamp is the number of samples sent before: 0, 1024,
    // 2048.
    frame_->pts = encoded_;
    encoded_ += frames;
    check(avcodec_send_frame(encoder_.get(), frame_.get()));
    drain();
}

void AacEncoder::drain() {
    while (true) {
        const int code = avcodec_receive_packet(encoder_.get(), packet_.get());
        // EAGAIN means the encoder wants more input, and EOF that the flush is complete.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
        check(code);
        // The muxer may choose another time base for the stream when it writes the header, so
        // timestamps are converted for each packet.
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // The lock covers a single packet's write, so other users of the same mutex can get in
        // between packets.
        std::unique_lock<std::mutex> guard;
        if (muxing_) guard = std::unique_lock(*muxing_);
        check(av_interleaved_write_frame(output_, packet_.get()));
    }
}

}  // namespace pelmora
