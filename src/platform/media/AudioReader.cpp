/*
 * Decodes the first sound stream of a media file and hands it out as interleaved float frames.
 * open() prepares demuxer, decoder and converter and works out which source samples to keep.
 * read() copies from `pending`, and when that is used up produce() refills it: feedDecoder()
 * passes packets to the decoder, takeFrame() cuts each decoded frame to the range, and
 * runResampler() converts what is left. Cutting happens before conversion, so range positions
 * count samples at the source's rate, while `pending` counts output frames.
 */
#include "platform/media/AudioReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace pelmora {

namespace {

// Stands for "no end". Code that rescales `end` tests for this value first, since a scaled
// sentinel would no longer be recognised.
std::int64_t noEnd() {
    return std::numeric_limits<std::int64_t>::max();
}

// Seconds as whole samples, halves away from zero; a time beyond any file counts as no end, so
// a range from outside never reaches the conversion out of range.
std::int64_t toSamples(double seconds, double rate) {
    const double samples = std::round(seconds * rate);
    // The bound lies a little below the largest 64-bit value, about 9.22e18, so the cast stays in
    // range. 1.5 seconds at 44100 Hz gives 66150.
    return samples < 9.0e18 ? static_cast<std::int64_t>(samples) : noEnd();
}

AVChannelLayout layoutFor(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

// The layout to resample from: the decoder's own when it names its channels, else the
// default one for its channel count.
AVChannelLayout sourceLayout(const AVChannelLayout& given) {
    // The layout may own memory, so it needs one owner to release it; makeResampler() takes that
    // over from its callers.
    AVChannelLayout layout{};
    if (given.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_check(&given)) {
        av_channel_layout_copy(&layout, &given);
    } else {
        av_channel_layout_default(&layout, std::max(1, given.nb_channels));
    }
    return layout;
}

}  // namespace

// Everything one open file needs between reads. `stream` points into `input` and lives only as
// long as it does.
struct AudioReader::State {
    av::InputContext input;
    AVStream* stream = nullptr;
    av::CodecContext decoder;
    av::ResampleContext resampler;
    av::Packet packet;
    av::Frame frame;

    int outRate = 0;
    int outChannels = 0;
    int inRate = 0;
    int inChannels = 0;
    AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;

    // Source samples on the file's timeline (0 at the media's start) to keep: [first, end).
    std::int64_t first = 0;
    std::int64_t end = noEnd();
    std::int64_t origin = 0;       // stream timestamp of the media's start
    std::int64_t nextSample = -1;  // expected start of the next frame when it has no time

    std::vector<float> pending;  // converted frames not yet handed out
    // The frames still to hand out are those from pendingOffset up to pendingFrames. The size of
    // `pending` is only room and says nothing about how much is valid.
    std::size_t pendingFrames = 0;
    std::size_t pendingOffset = 0;
    std::vector<const std::uint8_t*> inputPlanes;

    bool inputEnded = false;  // the demuxer (or the range) has nothing more to give
    bool decoderDrained = false;
    bool finished = false;  // the resampler has been flushed

    // Builds the converter from the given source format to interleaved float at the output rate
    // and channels. It takes over `inLayout` and releases it on every way out. The source format
    // is recorded only after success, and takeFrame() compares each frame with it to see whether a
    // new converter is needed.
    void makeResampler(AVChannelLayout inLayout, AVSampleFormat format, int rate) {
        AVChannelLayout outLayout = layoutFor(outChannels);
        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout, format,
                                rate, 0, nullptr) < 0 ||
            !raw) {
            swr_free(&raw);
            av_channel_layout_uninit(&inLayout);
            throw MediaError(MediaError::Kind::format, "no converter for this sound");
        }
        resampler.reset(raw);
        if (swr_init(resampler.get()) < 0) {
            av_channel_layout_uninit(&inLayout);
            throw MediaError(MediaError::Kind::format, "no converter for this sound");
        }
        inFormat = format;
        inRate = rate;
        inChannels = inLayout.nb_channels;
        av_channel_layout_uninit(&inLayout);
    }

    // The buffer grows and never shrinks, so once it has met the largest block, later reads reuse
    // it.
    void ensurePending(std::size_t frames) {
        const std::size_t values = frames * static_cast<std::size_t>(outChannels);
        if (pending.size() < values) pending.resize(values);
    }

    // Converts `count` source samples of the current frame from `skip` on into `pending`.
    void convert(const AVFrame& source, int skip, int count) {
        // Planar sound has one pointer per channel, interleaved sound a single one, so the step
        // per sample differs. Skipping 100 samples of interleaved 16-bit stereo moves one pointer
        // by 100 × 2 × 2 = 400 bytes; for planar float it moves each channel's pointer by 100 × 4
        // = 400.
        const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(source.format));
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(source.format));
        const int planes = planar ? source.ch_layout.nb_channels : 1;
        inputPlanes.resize(static_cast<std::size_t>(planes));
        const int stride = planar ? bytes : bytes * source.ch_layout.nb_channels;
        for (int p = 0; p < planes; ++p) {
            // `extended_data` is used because `data` has room for only eight planes, and planar
            // sound can have more channels than that.
            inputPlanes[static_cast<std::size_t>(p)] =
                source.extended_data[p] + static_cast<std::ptrdiff_t>(skip) * stride;
        }
        runResampler(inputPlanes.data(), count);
    }

    void runResampler(const std::uint8_t** input, int count) {
        // This overwrites `pending` from the start, so it may run only after everything in it was
        // handed out; read() sees to that. The converter gives an upper bound for its output, and
        // the one extra frame keeps the buffer from being empty when that bound is 0.
        const int room = swr_get_out_samples(resampler.get(), count);
        if (room < 0) throw MediaError(MediaError::Kind::read, "the converter failed");
        ensurePending(static_cast<std::size_t>(room) + 1);
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(pending.data());
        const int made = swr_convert(resampler.get(), &out, room + 1, input, count);
        if (made < 0) throw MediaError(MediaError::Kind::read, av::errorText(made));
        // This can be 0 after real input, because the converter holds samples back while changing
        // the rate. They come out with later input or with the flush.
        pendingFrames = static_cast<std::size_t>(made);
        pendingOffset = 0;
    }

    // Feeds the decoder one packet of our stream; false once the demuxer has ended.
    bool feedDecoder() {
        // Called when the decoder has asked for input, so it has room for a packet. Packets of
        // other streams are dropped on the way.
        while (true) {
            const int code = av_read_frame(input.get(), packet.get());
            if (code == AVERROR_EOF) {
                // A null packet tells the decoder that no more input follows, and it then gives
                // out the frames it still holds.
                avcodec_send_packet(decoder.get(), nullptr);
                return false;
            }
            if (code < 0) throw MediaError(MediaError::Kind::read, av::errorText(code));
            if (packet->stream_index != stream->index) {
                av_packet_unref(packet.get());
                continue;
            }
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                throw MediaError(MediaError::Kind::read, av::errorText(sent));
            }
            return true;
        }
    }

    // Fills `pending` with the next converted stretch; false when the sound has ended.
    bool produce() {
        // The decoder is asked for a frame first and fed only when it reports EAGAIN. At its end
        // of stream, or once takeFrame() has reached the end of the range, `decoderDrained` leads
        // to the flush, which runs once.
        while (!finished) {
            if (!decoderDrained) {
                const int code = avcodec_receive_frame(decoder.get(), frame.get());
                if (code == AVERROR(EAGAIN)) {
                    if (inputEnded) {
                        avcodec_send_packet(decoder.get(), nullptr);
                        continue;
                    }
                    if (!feedDecoder()) inputEnded = true;
                    continue;
                }
                if (code == AVERROR_EOF) {
                    decoderDrained = true;
                    continue;
                }
                if (code < 0) throw MediaError(MediaError::Kind::read, av::errorText(code));
                if (takeFrame()) return true;
                // The frame lay outside the range or the converter kept all of it, so there is
                // nothing to hand out yet and the loop goes on.
                continue;
            }
            // Flush what the converter still holds.
            finished = true;
            // Null input makes the converter give out its remaining samples. `finished` is already
            // set, so the next call reports the end instead of flushing again.
            runResampler(nullptr, 0);
            if (pendingFrames > 0) return true;
        }
        return false;
    }

    // Converts the kept part of the decoded frame; true when that gave output.
    bool takeFrame() {
        const AVFrame& decoded = *frame;
        const int count = decoded.nb_samples;
        if (count <= 0) {
            av_frame_unref(frame.get());
            return false;
        }
        const std::int64_t stamp = decoded.best_effort_timestamp;
        std::int64_t start = nextSample;
        if (stamp != AV_NOPTS_VALUE) {
            // The timestamp becomes a sample position counted from the media's start. With a time
            // base of 1/90000, an origin of 90000 and a stamp of 180000, a 48000 Hz frame starts
            // at sample 48000.
            start =
                av_rescale_q(stamp - origin, stream->time_base, AVRational{1, decoded.sample_rate});
        } else if (start < 0) {
            start = 0;
        }
        // A change of rate restarts the count in the new rate.
        nextSample = start + count;

        // The converter was first built from what the decoder announced in open(); the frames
        // themselves decide, and a mismatch replaces it before any of their samples are converted.
        if (decoded.format != inFormat || decoded.sample_rate != inRate ||
            decoded.ch_layout.nb_channels != inChannels) {
            // Going from 44100 to 22050 Hz turns a `first` of 88200 into 44100, which is still two
            // seconds in.
            if (decoded.sample_rate != inRate && inRate > 0) {
                // Keep the range in step with the new rate.
                first = av_rescale(first, decoded.sample_rate, inRate);
                if (end != noEnd()) end = av_rescale(end, decoded.sample_rate, inRate);
            }
            AVChannelLayout layout = sourceLayout(decoded.ch_layout);
            makeResampler(layout, static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate);
        }

        bool gave = false;
        if (start >= end) {
            // Past the range: stop reading and flush.
            decoderDrained = true;
            inputEnded = true;
        } else {
            // Take a range of [1000, 2000) and frames of 1024 samples. The frame at 512 gives skip
            // 488 and stop 1024, so 536 samples; the one at 1536 gives skip 0 and stop 464.
            // Together that is the 1000 samples asked for.
            const std::int64_t skip = std::max<std::int64_t>(0, first - start);
            const std::int64_t stop = std::min<std::int64_t>(count, end - start);
            if (stop > skip) {
                convert(decoded, static_cast<int>(skip), static_cast<int>(stop - skip));
                gave = pendingFrames > 0;
            }
            // This frame reaches the end of the range, so decoding stops here rather than after
            // one more frame that would be thrown away.
            if (end != noEnd() && start + count >= end) {
                decoderDrained = true;
                inputEnded = true;
            }
        }
        av_frame_unref(frame.get());
        return gave;
    }
};

AudioReader::AudioReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioReader::~AudioReader() = default;

std::unique_ptr<AudioReader> AudioReader::open(const std::filesystem::path& file,
                                               const AudioReadSettings& settings) {
    std::optional<AudioTimeRange> range = settings.range;
    if (range) {
        if (!std::isfinite(range->from) || !std::isfinite(range->to)) {
            throw MediaError(MediaError::Kind::range, "the time range is not a number");
        }
        if (range->to < range->from) {
            throw MediaError(MediaError::Kind::range, "the time range ends before it starts");
        }
        // Only after the checks is the range moved to start at 0. A range from -3 to 2 becomes 0
        // to 2, and one from -3 to -1 becomes the empty 0 to 0.
        range->from = std::max(0.0, range->from);
        range->to = std::max(range->from, range->to);
    }
    // 0 passes for both values, as it asks for the source's own rate or channel count.
    if (settings.sampleRate < 0 || settings.sampleRate > 768000 || settings.channels < 0 ||
        settings.channels > 64) {
        throw MediaError(MediaError::Kind::format, "unsupported sample format");
    }

    auto state = std::make_unique<State>();
    std::string error;
    state->input = av::openInput(file, &error);
    if (!state->input) {
        throw MediaError(MediaError::Kind::open, "Couldn't open the media file: " + error);
    }
    state->stream = av::firstStream(*state->input, AVMEDIA_TYPE_AUDIO);
    if (!state->stream) throw MediaError(MediaError::Kind::noAudio, "no sound stream");
    // Other streams are never decoded; the demuxer may skip their packets.
    for (unsigned i = 0; i < state->input->nb_streams; ++i) {
        if (state->input->streams[i] != state->stream) {
            state->input->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    state->decoder = av::openDecoder(*state->stream, &error);
    if (!state->decoder) throw MediaError(MediaError::Kind::read, error);
    state->packet = av::makePacket();
    state->frame = av::makeFrame();
    if (!state->packet || !state->frame) {
        throw MediaError(MediaError::Kind::read, av::errorText(AVERROR(ENOMEM)));
    }

    const AVCodecContext& codec = *state->decoder;
    const int rate = codec.sample_rate > 0 ? codec.sample_rate : 48000;
    const int channels = std::max(1, codec.ch_layout.nb_channels);
    state->outRate = settings.sampleRate > 0 ? settings.sampleRate : rate;
    state->outChannels = settings.channels > 0 ? settings.channels : channels;
    AVChannelLayout layout = sourceLayout(codec.ch_layout);
    if (layout.nb_channels != channels) av_channel_layout_default(&layout, channels);
    const AVSampleFormat format =
        codec.sample_fmt != AV_SAMPLE_FMT_NONE ? codec.sample_fmt : AV_SAMPLE_FMT_FLTP;
    // Made before any frame is decoded, so that the source's rate and channels can be asked for
    // right after open() and a format that can't be converted fails here.
    state->makeResampler(layout, format, rate);

    const AVStream& stream = *state->stream;
    // A stream whose timestamps begin later than 0 is counted from its own first one, so second 0
    // of a range is where its sound starts.
    if (stream.start_time != AV_NOPTS_VALUE && stream.start_time > 0) {
        state->origin = stream.start_time;
    }
    // Containers that state the stream's length (an MP4's edit list) end the sound there, so
    // the encoder's padding after the last real sample is left out.
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 &&
        state->input->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
        state->end = av_rescale_q(stream.duration, stream.time_base, AVRational{1, rate});
    }
    if (range) {
        // Both ends use the source's rate, not the output's, to match the positions takeFrame()
        // works out. The end can only move earlier than the one the stream's length gave.
        state->first = toSamples(range->from, rate);
        state->end = std::min(state->end, toSamples(range->to, rate));
        // Start decoding a little early so the decoder has settled by the first kept sample.
        const std::int64_t seekTo = toSamples(range->from - 0.2, AV_TIME_BASE);
        // A range from 10 s seeks to 9800000 microseconds, which is 9.8 s. One that starts within
        // the first 0.2 s needs no seek, as reading begins there anyway.
        if (seekTo > 0 && seekTo != noEnd()) {
            const std::int64_t target =
                state->origin + av_rescale_q(seekTo, AVRational{1, AV_TIME_BASE}, stream.time_base);
            // The seek may land well before the target; takeFrame() drops the surplus by its
            // timestamps. If it fails, decoding goes back to the start of the stream, which takes
            // longer but is cut the same way.
            if (av_seek_frame(state->input.get(), stream.index, target, AVSEEK_FLAG_BACKWARD) < 0) {
                av_seek_frame(state->input.get(), stream.index, state->origin,
                              AVSEEK_FLAG_BACKWARD);
            }
        }
    }
    return std::unique_ptr<AudioReader>(new AudioReader(std::move(state)));
}

int AudioReader::sampleRate() const {
    return state_->outRate;
}
int AudioReader::channels() const {
    return state_->outChannels;
}
int AudioReader::sourceSampleRate() const {
    // The rate the converter takes at present: the decoder's after open(), then that of the
    // decoded frames if they differ.
    return state_->inRate;
}
int AudioReader::sourceChannels() const {
    return state_->inChannels;
}

std::size_t AudioReader::read(float* out, std::size_t capacity) {
    State& s = *state_;
    const std::size_t channels = static_cast<std::size_t>(s.outChannels);
    std::size_t written = 0;
    while (written < capacity) {
        // What is pending goes out before produce() is called, since that overwrites the buffer. A
        // block larger than the space left is handed out over several calls, and the result falls
        // short of `capacity` only at the end of the sound. A capacity of 0 also returns 0, which
        // looks the same as the end.
        if (s.pendingOffset < s.pendingFrames) {
            const std::size_t take =
                std::min(capacity - written, s.pendingFrames - s.pendingOffset);
            std::memcpy(out + written * channels, s.pending.data() + s.pendingOffset * channels,
                        take * channels * sizeof(float));
            s.pendingOffset += take;
            written += take;
            continue;
        }
        if (!s.produce()) break;
    }
    return written;
}

}  // namespace pelmora
