/*
 * Pulls decoded pictures out of a movie one at a time: next() asks receive() for a frame,
 * receive() feeds packets to the decoder until one comes out, and convert() scales it into a
 * reused picture, then turns that into a second one when the display matrix asks for it. open()
 * fixes the picture size and allocates the pictures before anything is decoded. An end or a
 * failure sets `ended`, and next() then returns false until a successful seek() clears it.
 */
#include "platform/media/FrameSequence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/media/FFmpeg.h"
#include "platform/media/ScalerPicture.h"

extern "C" {
#include <libavutil/display.h>
}

namespace pelmora {
namespace {

// The counter-clockwise turn of the stream's display matrix in quarter turns (0 to 3).
int sequenceQuarterTurns(const AVStream& stream) {
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // A matrix has nine 32-bit entries, so side data under 36 bytes counts as no turn.
    if (!matrix || size < 9 * sizeof(std::int32_t)) return 0;
    const double degrees = av_display_rotation_get(matrix);
    // The angle is NaN for a matrix that cannot be inverted.
    if (!std::isfinite(degrees)) return 0;
    const long turns = std::lround(degrees / 90.0);
    // `%` keeps the sign in C++, so 4 is added before the second one: -90 degrees gives -1, then
    // 3; -180 gives -2, then 2.
    return static_cast<int>(((turns % 4) + 4) % 4);
}

// Copies `from` turned counter-clockwise by `turns` quarter turns into `to` (of the turned
// size).
void turnPicture(const QImage& from, QImage& to, int turns) {
    const int w = from.width();
    const int h = from.height();
    const auto* source = from.constBits();
    const qsizetype sourceStride = from.bytesPerLine();
    // bits() detaches when someone still shares this image, so a QImage copied from an earlier
    // upright picture keeps its pixels.
    auto* target = to.bits();
    const qsizetype targetStride = to.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(source + y * sourceStride);
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            // In a 4 x 2 picture one turn sends the top right pixel (3, 0) to (0, 0), and three
            // turns send (0, 0) to (1, 0). The last branch takes whatever is not 1 or 2, so
            // callers must not pass 0.
            if (turns == 1) {
                tx = y;
                ty = w - 1 - x;
            } else if (turns == 2) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else {
                tx = h - 1 - y;
                ty = x;
            }
            reinterpret_cast<std::uint32_t*>(target + ty * targetStride)[tx] = row[x];
        }
    }
}

}  // namespace

struct FrameSequence::State {
    av::InputContext input;
    AVStream* stream = nullptr;
    av::CodecContext decoder;
    av::Packet packet = av::makePacket();
    av::Frame frame = av::makeFrame();
    // The stream's start in its own time base; zero when the stream states none.
    std::int64_t origin = 0;
    int storedWidth = 0, storedHeight = 0;  // the scaled size before turning
    int turns = 0;
    bool flushing = false;
    bool ended = false;
    std::int64_t skipBefore = AV_NOPTS_VALUE;  // frames stamped earlier are dropped unscaled
    std::string failure;

    SwsContext* scaler = nullptr;  // owned
    const SwsContext* configured = nullptr;
    QImage scaled;   // as stored
    QImage upright;  // turned, when the stream is turned
    double seconds = 0;

    // sws_freeContext accepts null, so a reader closed before its first picture needs no check.
    ~State() { sws_freeContext(scaler); }

    void fail(int code) {
        failure = av::errorText(code);
        ended = true;
    }

    // The next decoded frame into `frame`; false at the end or on a failure.
    bool receive() {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0) return true;
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN)) {
                fail(received);
                return false;
            }
            // With no packets left to read, a decoder that asks for more has nothing further to
            // give.
            if (flushing) return false;
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                flushing = true;
                // A null packet starts draining: pictures the decoder held back for reordering
                // come out of the following receives.
                const int sent = avcodec_send_packet(decoder.get(), nullptr);
                if (sent < 0 && sent != AVERROR_EOF) {
                    fail(sent);
                    return false;
                }
                continue;
            }
            if (read < 0) {
                fail(read);
                return false;
            }
            if (packet->stream_index == stream->index) {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                // Released before the result is checked, so that a failing return leaves no data
                // behind in `packet`.
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    fail(sent);
                    return false;
                }
            } else {
                av_packet_unref(packet.get());
            }
        }
    }

    bool convert() {
        const AVFrame& f = *frame;
        if (f.width <= 0 || f.height <= 0) return false;
        // Two taps straight from the decoder's planes: the measures are taken on far smaller
        // pictures made by area averaging, and a wider filter cost as much as the decoding.
        scaler = sws_getCachedContext(scaler, f.width, f.height,
                                      static_cast<AVPixelFormat>(scalerSourceFormat(f)),
                                      storedWidth, storedHeight, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR,
                                      nullptr, nullptr, nullptr);
        if (!scaler) return false;
        if (scaler != configured) {
            configured = scaler;
            // The choice goes by the decoded height, not the scaled one: 1080 rows pass BT.709,
            // 576 rows BT.601.
            setScalerColours(*scaler, f, f.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        }
        if (!scaleFrameInto(*scaler, f, scaled)) return false;
        if (turns != 0) turnPicture(scaled, upright, turns);
        return true;
    }
};

std::unique_ptr<FrameSequence> FrameSequence::open(const std::filesystem::path& file,
                                                   int longSide, std::string* error) {
    auto state = std::make_unique<State>();
    if (longSide <= 0 || !state->packet || !state->frame) {
        if (error) *error = "invalid size";
        return nullptr;
    }
    state->input = av::openInput(file, error);
    if (!state->input) return nullptr;
    state->stream = av::firstStream(*state->input, AVMEDIA_TYPE_VIDEO);
    if (!state->stream) {
        if (error) *error = "no video stream";
        return nullptr;
    }
    state->decoder = av::openDecoder(*state->stream, error);
    if (!state->decoder) return nullptr;
    // Lets the demuxer drop the other streams' packets itself; receive() still checks the index of
    // what arrives.
    for (unsigned i = 0; i < state->input->nb_streams; ++i)
        if (int(i) != state->stream->index) state->input->streams[i]->discard = AVDISCARD_ALL;
    if (state->stream->start_time != AV_NOPTS_VALUE) state->origin = state->stream->start_time;

    const AVCodecParameters& parameters = *state->stream->codecpar;
    double width = parameters.width, height = parameters.height;
    const AVRational aspect = parameters.sample_aspect_ratio;
    // Makes the pixels square: 720 x 576 at 16:15 counts as 768 x 576, so a `longSide` of 256
    // gives a scale of 1/3 and a stored size of 256 x 192.
    if (aspect.num > 0 && aspect.den > 0) width *= av_q2d(aspect);
    // The 1.0 avoids a division by zero for a stream that states no size.
    const double scale = double(longSide) / std::max({width, height, 1.0});
    state->storedWidth = std::max(1, int(std::lround(width * scale)));
    // A very thin picture would round to nothing: 10000 x 10 at 256 gives 0.256 rows, raised to 1.
    state->storedHeight = std::max(1, int(std::lround(height * scale)));
    state->turns = sequenceQuarterTurns(*state->stream);
    state->scaled = makeScalerPicture(state->storedWidth, state->storedHeight,
                                      QImage::Format_ARGB32_Premultiplied);
    // An odd turn swaps the sides: 256 x 144 stored becomes 144 x 256 upright. Without a turn
    // `upright` stays null and picture() gives `scaled`.
    if (state->turns % 2 == 1)
        state->upright = QImage(state->storedHeight, state->storedWidth,
                                QImage::Format_ARGB32_Premultiplied);
    else if (state->turns == 2)
        state->upright = QImage(state->storedWidth, state->storedHeight,
                                QImage::Format_ARGB32_Premultiplied);
    if (state->scaled.isNull() || (state->turns != 0 && state->upright.isNull())) {
        if (error) *error = av::errorText(AVERROR(ENOMEM));
        return nullptr;
    }
    return std::unique_ptr<FrameSequence>(new FrameSequence(std::move(state)));
}

FrameSequence::FrameSequence(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here because unique_ptr can only delete State where the type is complete.
FrameSequence::~FrameSequence() = default;

bool FrameSequence::next() {
    State& s = *state_;
    while (!s.ended) {
        if (!s.receive()) {
            s.ended = true;
            return false;
        }
        std::int64_t pts = s.frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = s.frame->pts;
        // Both values are in stream ticks. A frame with no time at all is kept, since it cannot be
        // placed before the target.
        if (s.skipBefore != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < s.skipBefore) {
            av_frame_unref(s.frame.get());
            continue;
        }
        const bool converted = s.convert();
        // Lets go of the decoder's buffer whether or not the conversion worked.
        av_frame_unref(s.frame.get());
        if (!converted) {
            s.failure = "The picture could not be converted.";
            s.ended = true;
            return false;
        }
        // A frame without a time follows the previous one.
        if (pts != AV_NOPTS_VALUE)
            s.seconds = double(pts - s.origin) * av_q2d(s.stream->time_base);
        return true;
    }
    return false;
}

bool FrameSequence::seek(double seconds) {
    State& s = *state_;
    if (!std::isfinite(seconds)) return false;
    const double base = av_q2d(s.stream->time_base);
    // Written this way round, the test also refuses NaN.
    if (!(base > 0)) return false;
    // Negative times become the start, and 9.0e18 stays below the largest 64-bit integer, so
    // llround cannot overflow. For 2.5 s, a time base of 1/90000 and an origin of 9000, the target
    // is 225000 + 9000 = 234000.
    const double ticks = std::clamp(std::max(seconds, 0.0) / base, 0.0, 9.0e18);
    const std::int64_t target = s.origin + static_cast<std::int64_t>(std::llround(ticks));
    if (av_seek_frame(s.input.get(), s.stream->index, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Must follow the jump: it discards what the decoder holds from the old position and lets a
    // drained decoder accept packets again. A failed seek returns before this, with the flags as
    // they were.
    avcodec_flush_buffers(s.decoder.get());
    s.flushing = false;
    s.ended = false;
    s.failure.clear();
    s.skipBefore = target;
    return true;
}

const QImage& FrameSequence::picture() const {
    return state_->turns != 0 ? state_->upright : state_->scaled;
}

// Zero until next() gives a picture, and unchanged by seek(). With a time base of 1/90000 and an
// origin of 9000, a frame stamped 54000 is at 0.5 s.
double FrameSequence::seconds() const {
    return state_->seconds;
}

const std::string& FrameSequence::failure() const {
    return state_->failure;
}

// Known as soon as open() returns, since the size comes from the allocated picture and not from a
// decoded frame.
int FrameSequence::width() const {
    return picture().width();
}

int FrameSequence::height() const {
    return picture().height();
}

}  // namespace pelmora
