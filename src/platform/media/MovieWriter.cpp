#include "platform/media/MovieWriter.h"

#include <cstring>
#include <optional>

#include "platform/media/AacEncoder.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "platform/media/TemporaryOutput.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace pelmora {

namespace {

void check(int code, MediaError::Kind kind = MediaError::Kind::write) {
    if (code < 0) throw MediaError(kind, av::errorText(code));
}

const char* encoderName(MovieCodec codec) {
    return codec == MovieCodec::hevc ? "libx265" : "libx264";
}

struct Dictionary {
    AVDictionary* items = nullptr;
    ~Dictionary() { av_dict_free(&items); }
    void set(const char* key, const std::string& value) {
        av_dict_set(&items, key, value.c_str(), 0);
    }
};

int even(int side) {
    return side + (side & 1);
}

}  // namespace

struct MovieWriter::State {
    MovieWriterSettings settings;
    TemporaryOutput file;
    av::OutputContext output;
    av::CodecContext video;
    AVStream* videoStream = nullptr;
    std::optional<AacEncoder> sound;
    av::ScaleContext scaler;
    av::Frame frame;
    av::Packet packet;
    std::int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    State(const std::filesystem::path& destination, const MovieWriterSettings& s)
        : settings(s), file(destination) {}

    void drainVideo() {
        while (true) {
            const int code = avcodec_receive_packet(video.get(), packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code);
            av_packet_rescale_ts(packet.get(), video->time_base, videoStream->time_base);
            packet->stream_index = videoStream->index;
            check(av_interleaved_write_frame(output.get(), packet.get()));
        }
    }
};

bool MovieWriter::isAvailable(MovieCodec codec) {
    return avcodec_find_encoder_by_name(encoderName(codec)) != nullptr && AacEncoder::isAvailable();
}

MovieWriter::MovieWriter(const std::filesystem::path& destination,
                         const MovieWriterSettings& settings)
    : state_(std::make_unique<State>(destination, settings)) {
    State& s = *state_;
    if (settings.width <= 0 || settings.height <= 0 || settings.frameRate <= 0) {
        throw MediaError(MediaError::Kind::format, "a movie needs a picture size and a frame rate");
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName(settings.codec));
    if (!codec)
        throw MediaError(MediaError::Kind::format,
                         std::string("no ") + encoderName(settings.codec));

    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, "mp4", s.file.url().c_str()),
          MediaError::Kind::format);
    s.output.reset(raw);

    s.video.reset(avcodec_alloc_context3(codec));
    if (!s.video) throw MediaError(MediaError::Kind::format, "out of memory");
    AVCodecContext& v = *s.video;
    v.width = even(settings.width);
    v.height = even(settings.height);
    v.pix_fmt = AV_PIX_FMT_YUV420P;
    v.time_base = AVRational{1, settings.frameRate};
    v.framerate = AVRational{settings.frameRate, 1};
    v.sample_aspect_ratio = AVRational{1, 1};
    v.color_range = AVCOL_RANGE_MPEG;
    v.colorspace = AVCOL_SPC_BT709;
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_BT709;
    v.thread_count = settings.threads;
    if (raw->oformat->flags & AVFMT_GLOBALHEADER) v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Dictionary options;
    options.set("preset", settings.preset);
    const bool hevc = settings.codec == MovieCodec::hevc;
    const int quality = settings.quality >= 0 ? settings.quality : (hevc ? 20 : 18);
    options.set("crf", std::to_string(quality));
    if (hevc) {
        v.codec_tag = MKTAG('h', 'v', 'c', '1');
        options.set("x265-params", "log-level=error");
    }
    check(avcodec_open2(&v, codec, &options.items), MediaError::Kind::format);

    s.videoStream = avformat_new_stream(raw, nullptr);
    if (!s.videoStream) throw MediaError(MediaError::Kind::format, "out of memory");
    check(avcodec_parameters_from_context(s.videoStream->codecpar, &v), MediaError::Kind::format);
    s.videoStream->time_base = v.time_base;
    s.videoStream->avg_frame_rate = v.framerate;
    if (hevc) s.videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

    if (settings.withSound) s.sound.emplace(raw, kSampleRate, kChannels);

    s.scaler.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width,
                                  settings.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                  nullptr, nullptr));
    if (!s.scaler) throw MediaError(MediaError::Kind::format, "no BGRA to YUV converter");
    // Full-range RGB in, limited-range BT.709 out, as the stream is tagged.
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(s.scaler.get(), &inverse, &srcRange, &table, &dstRange, &brightness,
                             &contrast, &saturation);
    sws_setColorspaceDetails(s.scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, brightness, contrast,
                             saturation);

    s.frame = av::makeFrame();
    s.packet = av::makePacket();
    if (!s.frame || !s.packet) throw MediaError(MediaError::Kind::write, "out of memory");
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = v.width;
    s.frame->height = v.height;
    s.frame->color_range = v.color_range;
    s.frame->colorspace = v.colorspace;
    s.frame->color_primaries = v.color_primaries;
    s.frame->color_trc = v.color_trc;
    check(av_frame_get_buffer(s.frame.get(), 0));

    check(avio_open(&raw->pb, s.file.url().c_str(), AVIO_FLAG_WRITE));
    Dictionary muxing;
    muxing.set("movflags", "+faststart");
    check(avformat_write_header(raw, &muxing.items));
    s.headerWritten = true;
}

MovieWriter::~MovieWriter() = default;

int MovieWriter::codedWidth() const {
    return state_->video->width;
}
int MovieWriter::codedHeight() const {
    return state_->video->height;
}
std::int64_t MovieWriter::framesWritten() const {
    return state_->frames;
}

void MovieWriter::writeFrame(const std::uint8_t* bgra, std::ptrdiff_t stride) {
    State& s = *state_;
    AVFrame& f = *s.frame;
    check(av_frame_make_writable(&f));
    const int w = s.settings.width;
    const int h = s.settings.height;
    const std::uint8_t* source[1] = {bgra};
    const int sourceStride[1] = {static_cast<int>(stride)};
    sws_scale(s.scaler.get(), source, sourceStride, 0, h, f.data, f.linesize);
    // An odd side: repeat the last luma column or row (chroma already covers it).
    if (w != f.width) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
            row[w] = row[w - 1];
        }
    }
    if (h != f.height) {
        std::memcpy(f.data[0] + static_cast<std::ptrdiff_t>(h) * f.linesize[0],
                    f.data[0] + static_cast<std::ptrdiff_t>(h - 1) * f.linesize[0],
                    static_cast<std::size_t>(f.width));
    }
    f.pts = s.frames++;
    check(avcodec_send_frame(s.video.get(), &f));
    s.drainVideo();
}

void MovieWriter::writeSound(const float* interleaved, std::size_t frames) {
    if (!state_->sound) return;
    state_->sound->write(interleaved, frames);
}

void MovieWriter::finish() {
    State& s = *state_;
    if (s.finished) return;
    check(avcodec_send_frame(s.video.get(), nullptr));
    s.drainVideo();
    if (s.sound) s.sound->finish();
    check(av_write_trailer(s.output.get()));
    if (s.output->pb && s.output->pb->error < 0) check(s.output->pb->error);
    check(avio_closep(&s.output->pb));
    s.file.commit();
    s.finished = true;
}

}  // namespace pelmora
