#include "platform/media/VideoFrame.h"

#include <QTransform>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/media/FFmpeg.h"
#include "platform/media/ScalerPicture.h"

extern "C" {
#include <libavutil/display.h>
}

namespace pelmora {
namespace {

using Clock = std::chrono::steady_clock;

// How far past the asked time a frame may lie.
constexpr double kTolerance = 0.1;
// Sides beyond this are refused rather than allocated.
constexpr double kLargestSide = 16384;

int interruptAtDeadline(void* opaque) {
    return Clock::now() >= *static_cast<const Clock::time_point*>(opaque) ? 1 : 0;
}

// The frame's time in seconds from the stream's start; NaN when unknown.
double frameSeconds(const AVFrame& frame, const AVStream& stream) {
    std::int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame.pts;
    if (pts == AV_NOPTS_VALUE) return std::nan("");
    if (stream.start_time != AV_NOPTS_VALUE) pts -= stream.start_time;
    return double(pts) * av_q2d(stream.time_base);
}

double frameDuration(const AVFrame& frame, const AVStream& stream) {
    if (frame.pkt_duration > 0) return double(frame.pkt_duration) * av_q2d(stream.time_base);
    const AVRational rate =
        stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
}

// The counter-clockwise turn of the display matrix in whole quarter turns (0 to 3).
int quarterTurns(const AVStream& stream) {
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(std::int32_t)) return 0;
    const double degrees = av_display_rotation_get(matrix);
    if (!std::isfinite(degrees)) return 0;
    const long turns = std::lround(degrees / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

QImage toPicture(const AVFrame& frame, const AVStream& stream, double maxSize) {
    if (frame.width <= 0 || frame.height <= 0) return {};
    double width = frame.width, height = frame.height;
    const AVRational aspect = frame.sample_aspect_ratio.num > 0
                                  ? frame.sample_aspect_ratio
                                  : stream.codecpar->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) width *= av_q2d(aspect);
    const int turns = quarterTurns(stream);
    const bool sideways = turns % 2 == 1;
    const double shownWidth = sideways ? height : width;
    const double shownHeight = sideways ? width : height;
    const double scale = std::min({1.0, maxSize / shownWidth, maxSize / shownHeight});
    const double outWidth = std::max(1.0, std::round(width * scale));
    const double outHeight = std::max(1.0, std::round(height * scale));
    if (outWidth > kLargestSide || outHeight > kLargestSide) return {};

    // Rows padded for libswscale's vector writes (see ScalerPicture.h).
    QImage picture =
        makeScalerPicture(int(outWidth), int(outHeight), QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull()) return {};
    av::ScaleContext scaler(sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(scalerSourceFormat(frame)),
        int(outWidth), int(outHeight), AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) return {};
    // The frame's tagged matrix and range (a phone's BT.709); an untagged frame keeps
    // libswscale's default matrix, as the ffmpeg tool reads it.
    setScalerColours(*scaler, frame, SWS_CS_DEFAULT);
    if (!scaleFrameInto(*scaler, frame, picture)) return {};
    if (turns != 0) {
        // The matrix turns counter-clockwise; QTransform turns clockwise on screen.
        picture = picture.transformed(QTransform().rotate(-90.0 * turns));
    }
    return picture;
}

// A picture file, which FFmpeg reads as a movie of one frame: no movie to take a frame of.
bool isStillPicture(const AVFormatContext& context) {
    const std::string_view name = context.iformat ? context.iformat->name : "";
    return name == "image2" || name == "image2pipe" || name.ends_with("_pipe");
}

// Which frame answers a time: the first within the tolerance after it (or the one on screen
// then), or only the one on screen then.
enum class FrameMatch { nearby, onScreen };

QImage decodeFrame(const std::filesystem::path& path, double seconds, double maxSize,
                   double timeLimitSeconds, FrameMatch match) {
    if (!std::isfinite(seconds) || !std::isfinite(maxSize) || !(maxSize > 0) ||
        !std::isfinite(timeLimitSeconds)) {
        return {};
    }
    const double target = std::max(0.0, seconds);
    Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                           std::clamp(timeLimitSeconds, 0.0, 3600.0)));
    const AVIOInterruptCB interrupt{&interruptAtDeadline, &deadline};

    av::InputContext input = av::openInput(path, nullptr, &interrupt);
    if (!input) return {};
    if (match == FrameMatch::onScreen && isStillPicture(*input)) return {};
    AVStream* stream = av::firstStream(*input, AVMEDIA_TYPE_VIDEO);
    if (!stream) return {};
    av::CodecContext decoder = av::openDecoder(*stream);
    if (!decoder) return {};

    // Start from the key frame at or before the time.
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const double ticks = target / av_q2d(stream->time_base);
    bool sought = false;
    if (ticks > 0 && ticks < 9e18) {
        sought = av_seek_frame(input.get(), stream->index, start + std::int64_t(ticks),
                               AVSEEK_FLAG_BACKWARD) >= 0;
    }

    av::Packet packet = av::makePacket();
    av::Frame frame = av::makeFrame();
    av::Frame previous = av::makeFrame();
    bool havePrevious = false;
    double previousEnd = -1;
    if (!packet || !frame || !previous) return {};

    // Decides on a decoded frame: the picture, nothing yet (keep going) or none at all.
    enum class Verdict { take, takePrevious, more, none, restart };
    auto judge = [&](const AVFrame& f) {
        const double t = frameSeconds(f, *stream);
        if (!std::isfinite(t)) return Verdict::more;
        if (match == FrameMatch::onScreen) {
            if (t <= target + 1e-6) return Verdict::more;
            // The first frame after the time: the one before it was on screen then; with none
            // before it, the time lies before the first frame, which is shown from the start.
            // A seek that landed past the time (a file without an exact index) starts again
            // from the beginning.
            if (havePrevious) return Verdict::takePrevious;
            return sought ? Verdict::restart : Verdict::take;
        }
        if (t >= target - 1e-6) {
            if (t <= target + kTolerance + 1e-6) return Verdict::take;
            return havePrevious && previousEnd > target ? Verdict::takePrevious : Verdict::none;
        }
        return Verdict::more;
    };
    auto remember = [&] {
        av_frame_unref(previous.get());
        av_frame_move_ref(previous.get(), frame.get());
        havePrevious = true;
        previousEnd = frameSeconds(*previous, *stream) + frameDuration(*previous, *stream);
    };

    bool draining = false;
    auto restart = [&] {
        sought = false;
        draining = false;
        av_seek_frame(input.get(), stream->index, start, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder.get());
    };
    while (Clock::now() < deadline) {
        if (!draining) {
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                if (read == AVERROR_EXIT) return {};
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == stream->index;
                const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet
            }
        }
        while (true) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN)) break;
            if (received < 0) {
                if (match == FrameMatch::onScreen && !havePrevious && sought) {
                    // The seek landed where nothing decodes up to the end (past the last key
                    // frame): read again from the beginning.
                    restart();
                    break;
                }
                // The end: the last frame counts when it is still on screen at the time.
                return havePrevious && previousEnd > target &&
                               frameSeconds(*previous, *stream) <= target
                           ? toPicture(*previous, *stream, maxSize)
                           : QImage();
            }
            const Verdict judged = judge(*frame);
            switch (judged) {
                case Verdict::take:
                    return toPicture(*frame, *stream, maxSize);
                case Verdict::takePrevious:
                    return toPicture(*previous, *stream, maxSize);
                case Verdict::none:
                    return {};
                case Verdict::more:
                    remember();
                    break;
                case Verdict::restart:
                    restart();
                    break;
            }
            if (judged == Verdict::restart) break;  // read again from the beginning
        }
    }
    return {};
}

}  // namespace

QImage decodeVideoFrame(const std::filesystem::path& path, double seconds, double maxSize,
                        double timeLimitSeconds) {
    return decodeFrame(path, seconds, maxSize, timeLimitSeconds, FrameMatch::nearby);
}

QImage decodeVideoFrameOnScreen(const std::filesystem::path& path, double seconds,
                                double maxSize, double timeLimitSeconds) {
    return decodeFrame(path, seconds, maxSize, timeLimitSeconds, FrameMatch::onScreen);
}

}  // namespace pelmora
