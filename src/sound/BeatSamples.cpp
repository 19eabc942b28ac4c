// Reading a sound for beat detection: FFmpeg decodes the file's first sound stream and
// libswresample brings it down to one channel at 11025 Hz, one step of at most 32768 source
// frames at a time into a buffer sized for one step.

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "model/AIError.h"
#include "platform/media/FFmpeg.h"
#include "sound/BeatDetector.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace pelmora::BeatDetector {
namespace {

constexpr const char* unreadableMessage = "This sound can't be read";
constexpr std::int64_t unknownLength = std::numeric_limits<std::int64_t>::max();

// Seconds times a rate as whole frames, truncated; none when it cannot be counted.
std::optional<std::int64_t> toFrames(double seconds, double rate) {
    const double frames = std::trunc(seconds * rate);
    if (!std::isfinite(frames) || frames >= 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(std::max(frames, -9.0e18));
}

// The stream's length in frames of its own rate, when the file says.
std::int64_t streamLength(const AVFormatContext& context, const AVStream& stream, int rate) {
    const AVRational frameBase{1, rate};
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return av_rescale_q(stream.duration, stream.time_base, frameBase);
    if (context.duration != AV_NOPTS_VALUE && context.duration > 0)
        return av_rescale_q(context.duration, AV_TIME_BASE_Q, frameBase);
    return unknownLength;
}

class Converter {
public:
    Converter(const AVCodecContext& decoder, int rate) : rate_(rate) {
        AVChannelLayout in{};
        if (decoder.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            decoder.ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&in, std::max(decoder.ch_layout.nb_channels, 1));
        } else if (av_channel_layout_copy(&in, &decoder.ch_layout) < 0) {
            return;
        }
        channels_ = in.nb_channels;
        format_ = decoder.sample_fmt;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* raw = nullptr;
        const int code =
            swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, static_cast<int>(sampleRate), &in,
                                format_, rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        context_.reset(raw);
        if (code < 0 || !context_ || format_ == AV_SAMPLE_FMT_NONE || swr_init(context_.get()) < 0)
            context_.reset();
        output_.resize(static_cast<std::size_t>(outputBufferFrames(rate)));
    }

    bool isReady() const { return context_ != nullptr; }

    // Converts frames [from, from + count) of a decoded frame, in steps, appending the output.
    // False on a conversion error or a frame of another shape.
    bool convert(const AVFrame& frame, int from, int count, std::vector<float>& out) {
        if (frame.format != format_ || frame.ch_layout.nb_channels != channels_ ||
            frame.sample_rate != rate_)
            return false;
        const bool planar = av_sample_fmt_is_planar(format_) != 0;
        const int bytes = av_get_bytes_per_sample(format_);
        const int planes = planar ? channels_ : 1;
        if (planes > AV_NUM_DATA_POINTERS * 8) return false;
        const uint8_t* pointers[AV_NUM_DATA_POINTERS * 8];
        while (count > 0) {
            const int step = static_cast<int>(std::min<std::int64_t>(count, stepFrames));
            const std::size_t skip =
                static_cast<std::size_t>(from) * bytes * (planar ? 1 : channels_);
            for (int p = 0; p < planes; ++p) pointers[p] = frame.extended_data[p] + skip;
            if (!run(pointers, step, out)) return false;
            from += step;
            count -= step;
        }
        return true;
    }

    // Drains what the resampler still holds.
    void flush(std::vector<float>& out) {
        while (run(nullptr, 0, out) && lastOutput_ > 0) {
        }
    }

private:
    bool run(const uint8_t** input, int count, std::vector<float>& out) {
        uint8_t* target = reinterpret_cast<uint8_t*>(output_.data());
        const int made =
            swr_convert(context_.get(), &target, static_cast<int>(output_.size()), input, count);
        lastOutput_ = made;
        if (made < 0) return false;
        out.insert(out.end(), output_.begin(), output_.begin() + made);
        return true;
    }

    av::ResampleContext context_;
    std::vector<float> output_;
    AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
    int channels_ = 0;
    int rate_ = 0;
    int lastOutput_ = 0;
};

}  // namespace

std::vector<float> readSamples(const std::filesystem::path& url,
                               std::optional<std::pair<double, double>> range) {
    std::string reason;
    av::InputContext input = av::openInput(url, &reason);
    if (!input) throw std::runtime_error(reason);
    AVStream* stream = av::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    if (!stream) throw AIError(unreadableMessage);
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0) throw AIError(unreadableMessage);
    av::CodecContext decoder = av::openDecoder(*stream);
    if (!decoder) throw AIError(unreadableMessage);
    Converter converter(*decoder, rate);
    if (!converter.isReady()) throw AIError(unreadableMessage);

    // Frames of the file's own rate, counted in 64 bits.
    const std::int64_t length = streamLength(*input, *stream, rate);
    std::int64_t first = 0;
    std::int64_t end = length;
    if (range) {
        const std::optional<std::int64_t> from = toFrames(range->first, rate);
        const std::optional<std::int64_t> to = toFrames(range->second, rate);
        if (!from || !to) return {};
        first = std::max<std::int64_t>(0, *from);
        end = std::min(length, *to);
    }
    if (first >= end) return {};

    std::vector<float> samples;
    if (end != unknownLength) {
        const double expected =
            static_cast<double>(end - first) * sampleRate / static_cast<double>(rate);
        samples.reserve(static_cast<std::size_t>(std::min(expected, 1.0e9)) + 1024);
    }

    const AVRational frameBase{1, rate};
    const std::int64_t streamStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (first > 0) {
        const std::int64_t target = av_rescale_q(first, frameBase, stream->time_base) + streamStart;
        if (av_seek_frame(input.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(decoder.get());
    }

    av::Packet packet = av::makePacket();
    av::Frame frame = av::makeFrame();
    // Where the next decoded frame lies; placed from its timestamp after a seek.
    std::optional<std::int64_t> position;
    if (first == 0) position = 0;
    bool done = false;
    bool draining = false;

    // Takes the part of one decoded frame that lies in [first, end); false to stop reading.
    const auto take = [&](const AVFrame& decoded) {
        if (!position) {
            const std::int64_t pts = decoded.best_effort_timestamp;
            position = pts != AV_NOPTS_VALUE
                           ? av_rescale_q(pts - streamStart, stream->time_base, frameBase)
                           : first;
        }
        const std::int64_t at = *position;
        const std::int64_t count = decoded.nb_samples;
        *position = at + count;
        const std::int64_t from = std::clamp<std::int64_t>(first - at, 0, count);
        const std::int64_t to = std::clamp<std::int64_t>(end - at, 0, count);
        if (to > from && !converter.convert(decoded, static_cast<int>(from),
                                            static_cast<int>(to - from), samples))
            return false;
        return at + count < end;
    };

    while (!done) {
        if (!draining) {
            const int code = av_read_frame(input.get(), packet.get());
            if (code < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index != stream->index) {
                av_packet_unref(packet.get());
                continue;
            } else {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                // A damaged packet is skipped; the decoder goes on with the next.
                if (sent < 0 && sent != AVERROR(EAGAIN)) continue;
            }
        }
        while (true) {
            const int code = avcodec_receive_frame(decoder.get(), frame.get());
            if (code == AVERROR(EAGAIN)) break;
            if (code < 0) {
                done = true;  // end of stream, or a decoder that cannot go on
                break;
            }
            const bool more = take(*frame);
            av_frame_unref(frame.get());
            if (!more) {
                done = true;
                break;
            }
        }
    }
    converter.flush(samples);
    return samples;
}

}  // namespace pelmora::BeatDetector
