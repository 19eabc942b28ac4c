/*
 * Encodes pictures and optional sound and interleaves their packets into one movie file, built in
 * a temporary place. The constructor does the set-up in an order that matters: the video encoder
 * is opened, its parameters are copied to a stream, the sound encoder joins the same output, and
 * then the file is opened and the header written. Each picture ends up in writePicture, which
 * numbers it, sends it to the encoder and drains the finished packets to the muxer. The sound
 * encoder shares the output context and its mutex, and finish flushes both encoders before the
 * trailer and the commit.
 */
#include "platform/media/MovieWriter.h"

#include <mutex>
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

// FFmpeg reports failure as a negative code; zero and positive results pass, such as the 0 or 1
// that avformat_write_header gives on success.
void check(int code, MediaError::Kind kind = MediaError::Kind::write) {
    if (code < 0) throw MediaError(kind, av::errorText(code));
}

const char* encoderName(MovieCodec codec) {
    return codec == MovieCodec::hevc ? "libx265" : "libx264";
}

struct Dictionary {
    AVDictionary* items = nullptr;
    // The list may have been replaced by then: avcodec_open2 and avformat_write_header leave the
    // entries they did not use in it.
    ~Dictionary() { av_dict_free(&items); }
    void set(const char* key, const std::string& value) {
        av_dict_set(&items, key, value.c_str(), 0);
    }
};

// 1079 & 1 is 1 and gives 1080, while 1080 stays as it is.
int even(int side) {
    return side + (side & 1);
}

}  // namespace

// Members are destroyed in reverse order, so the output context goes before the temporary file it
// writes to.
struct MovieWriter::State {
    MovieWriterSettings settings;
    TemporaryOutput file;
    av::OutputContext output;
    av::CodecContext video;
    AVStream* videoStream = nullptr;
    std::optional<AacEncoder> sound;
    // The muxer takes the sound's packets and the pictures' from their own threads.
    std::mutex muxing;
    // Made on the first writeFrame: pictures converted here.
    std::optional<PictureConverter> converter;
    std::optional<EncoderPicture> picture;
    av::Packet packet;
    // Doubles as the next picture's timestamp, in units of 1 / frameRate.
    std::int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    State(const std::filesystem::path& destination, const MovieWriterSettings& s)
        : settings(s), file(destination) {}

    // Moves the packets that are ready from the encoder to the muxer. EAGAIN means that the
    // encoder wants more pictures first, AVERROR_EOF that a flush is complete; both end the loop
    // normally.
    void drainVideo() {
        while (true) {
            const int code = avcodec_receive_packet(video.get(), packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code);
            // Encoder timestamps count pictures, but writing the header may have given the stream
            // a finer time base. At 30 pictures a second, timestamp 3 becomes 1536 if the stream
            // counts in 1/15360 s.
            av_packet_rescale_ts(packet.get(), video->time_base, videoStream->time_base);
            packet->stream_index = videoStream->index;
            // The lock is taken after the packet is received, so encoding a picture does not hold
            // up the sound's packets. The write takes over the packet's data and leaves it blank,
            // ready for the next receive.
            std::lock_guard guard(muxing);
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
    check(avformat_alloc_output_context2(
              &raw, nullptr, settings.container == MovieContainer::quickTime ? "mov" : "mp4",
              s.file.url().c_str()),
          MediaError::Kind::format);
    // The output owns the context from here on; raw stays in use below as a plain alias.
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
    // These fields describe the pictures and convert nothing: the samples sent must already be
    // limited-range BT.709.
    v.color_range = AVCOL_RANGE_MPEG;
    v.colorspace = AVCOL_SPC_BT709;
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_BT709;
    v.thread_count = settings.threads;
    // Such containers keep the codec's parameter sets once in the stream's header instead of in
    // the packets. The encoder has to know this before it is opened.
    if (raw->oformat->flags & AVFMT_GLOBALHEADER) v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Dictionary options;
    options.set("preset", settings.preset);
    const bool hevc = settings.codec == MovieCodec::hevc;
    // Any negative quality selects the default, so HEVC with -1 gets 20, while 0 is passed on as
    // 0.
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

    // The header describes every stream, so the sound encoder has to be given the context before
    // it is written.
    if (settings.withSound) s.sound.emplace(raw, kSampleRate, kChannels, &s.muxing);

    s.packet = av::makePacket();
    if (!s.packet) throw MediaError(MediaError::Kind::write, "out of memory");

    check(avio_open(&raw->pb, s.file.url().c_str(), AVIO_FLAG_WRITE));
    Dictionary muxing;
    // The muxer moves the index to the front while writing the trailer, which shifts the media
    // already written, so finish takes longer for a larger file.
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
    // A caller that uses just writePicture never pays for the converter. Both objects take the
    // size from the settings, not the even coded size, because writePicture compares against the
    // settings.
    if (!s.converter) {
        s.converter.emplace(s.settings.width, s.settings.height);
        s.picture.emplace(s.settings.width, s.settings.height);
    }
    s.converter->convert(bgra, stride, *s.picture);
    writePicture(*s.picture);
}

void MovieWriter::writePicture(const EncoderPicture& picture) {
    State& s = *state_;
    if (picture.width() != s.settings.width || picture.height() != s.settings.height) {
        throw MediaError(MediaError::Kind::format, "the picture's size differs");
    }
    AVFrame& f = *picture.frame();
    // The first picture gets 0; the fourth gets 3, which is 0.1 s at 30 pictures a second. The
    // timestamp is set on the caller's own frame.
    f.pts = s.frames++;
    check(avcodec_send_frame(s.video.get(), &f));
    // Draining after each send keeps the encoder's output from filling up, which would make it
    // refuse the next picture.
    s.drainVideo();
}

void MovieWriter::writeSound(const float* interleaved, std::size_t frames) {
    // Sound given to a movie without a sound track is dropped silently.
    if (!state_->sound) return;
    state_->sound->write(interleaved, frames);
}

void MovieWriter::finish() {
    State& s = *state_;
    if (s.finished) return;
    // A null frame starts the flush: the encoder releases the pictures it held back and accepts no
    // more.
    check(avcodec_send_frame(s.video.get(), nullptr));
    s.drainVideo();
    if (s.sound) s.sound->finish();
    check(av_write_trailer(s.output.get()));
    // Output is buffered, so a failed write may show up here rather than in the call that caused
    // it.
    if (s.output->pb && s.output->pb->error < 0) check(s.output->pb->error);
    check(avio_closep(&s.output->pb));
    // The commit comes after the close, when all bytes have been handed over. A throw in any step
    // above skips it.
    s.file.commit();
    s.finished = true;
}

}  // namespace pelmora
