#include "platform/media/MediaProbe.h"

#include <cmath>

#include "platform/media/FFmpeg.h"

namespace pelmora {
namespace {

// Whole part of a size, treating values a hair below an integer as that integer.
std::int64_t wholePart(double value) {
    const double rounded = std::round(value);
    if (std::abs(value - rounded) < 1e-6) return static_cast<std::int64_t>(rounded);
    return static_cast<std::int64_t>(std::floor(value));
}

std::optional<double> rateOf(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0) return std::nullopt;
    return av_q2d(rate);
}

std::optional<double> durationOf(const AVFormatContext& context) {
    if (context.duration != AV_NOPTS_VALUE && context.duration >= 0) {
        return static_cast<double>(context.duration) / AV_TIME_BASE;
    }
    std::optional<double> longest;
    for (unsigned index = 0; index < context.nb_streams; ++index) {
        const AVStream& stream = *context.streams[index];
        if (stream.duration == AV_NOPTS_VALUE || stream.duration < 0) continue;
        const double seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
        if (std::isfinite(seconds) && (!longest || seconds > *longest)) longest = seconds;
    }
    return longest;
}

MediaVideoTrack videoTrackOf(AVFormatContext& context, AVStream& stream) {
    MediaVideoTrack track;
    double width = stream.codecpar->width > 0 ? stream.codecpar->width : 0;
    double height = stream.codecpar->height > 0 ? stream.codecpar->height : 0;
    const AVRational aspect = av_guess_sample_aspect_ratio(&context, &stream, nullptr);
    if (aspect.num > 0 && aspect.den > 0) width *= av_q2d(aspect);

    // The display matrix maps (x, y) to (a x + c y, b x + d y) in 16.16 fixed point; only its
    // turn and mirror matter here, so each column is taken at unit length.
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (matrix && size >= 9 * sizeof(std::int32_t)) {
        // Stored as in the movie header: a, b, u, c, d, v, tx, ty, w; all but u, v and w in
        // 16.16 fixed point.
        constexpr double unit = 65536;
        track.displayMatrix = {matrix[0] / unit, matrix[1] / unit, matrix[3] / unit,
                               matrix[4] / unit, matrix[6] / unit, matrix[7] / unit};
        double a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
        const double first = std::hypot(a, b), second = std::hypot(c, d);
        if (first > 0 && second > 0) {
            a /= first, b /= first, c /= second, d /= second;
            const double turnedWidth = std::abs(a * width) + std::abs(c * height);
            const double turnedHeight = std::abs(b * width) + std::abs(d * height);
            width = turnedWidth;
            height = turnedHeight;
        }
    }
    track.width = wholePart(width);
    track.height = wholePart(height);

    track.nominalFrameRate = rateOf(stream.avg_frame_rate);
    if (!track.nominalFrameRate) track.nominalFrameRate = rateOf(stream.r_frame_rate);
    if (track.nominalFrameRate && !std::isfinite(*track.nominalFrameRate)) {
        track.nominalFrameRate.reset();
    }
    return track;
}

}  // namespace

std::optional<MediaProbe> probeMediaFile(const std::filesystem::path& path) {
    av::InputContext context = av::openInput(path);
    if (!context) return std::nullopt;
    MediaProbe probe;
    probe.duration = durationOf(*context);
    if (AVStream* video = av::firstStream(*context, AVMEDIA_TYPE_VIDEO)) {
        probe.video = videoTrackOf(*context, *video);
    }
    probe.hasAudio = av::firstStream(*context, AVMEDIA_TYPE_AUDIO) != nullptr;
    return probe;
}

}  // namespace pelmora
