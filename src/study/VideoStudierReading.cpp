// Every frame read once: decoded small and upright, measured on a 24 x 42 thumbnail, and on
// every other frame the camera motion since the last measured one, by optical flow on the
// 144-pixel picture. The pictures between steps live in buffers reused frame after frame.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "model/AIError.h"
#include "platform/media/FrameSequence.h"
#include "platform/media/MediaProbe.h"
#include "platform/vision/OpticalFlow.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

// Reads a video from start to end and gives one measured record per frame. Each picture is shrunk
// to the flow size and from there to the thumbnail, so the large picture is scaled only once.
// measureThumbnail fills the light and colour values that the search for cuts compares, and
// measureMotion passes a flow field to motionFromFlow. Any failure throws and drops the frames
// read so far.
constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;
constexpr int kSmallestFlowSide = 8;
constexpr int kFewestFlowSamples = 10;

// The weights sum to 1, so channels from 0 to 1 give a luma from 0 to 1.
double readingLuma(double red, double green, double blue) {
    return kRedWeight * red + kGreenWeight * green + kBlueWeight * blue;
}

// A full channel of 1.0 would land in a fourth step; the minimum keeps it in the third.
int readingThird(double channel) {
    return std::min(int(std::floor(channel * 3)), 2);
}

// Frames the file will give, to reserve for them once.
std::size_t expectedFrames(const std::filesystem::path& file) {
    const std::optional<MediaProbe> probe = probeMediaFile(file);
    if (!probe || !probe->duration || !probe->video || !probe->video->nominalFrameRate) return 0;
    const double frames = *probe->duration * *probe->video->nominalFrameRate;
    // Only a hint: 0 means unknown and the list then grows as needed. The upper limit keeps an
    // absurd length or rate from reserving huge memory. Ten seconds at 29.97 frames give 299 + 2 =
    // 301.
    return std::isfinite(frames) && frames > 0 && frames < 1e6 ? std::size_t(frames) + 2 : 0;
}

[[noreturn]] void failReading(const std::string& reason) {
    throw AIError(reason.empty() ? std::string(unreadableVideoMessage) : reason);
}

}  // namespace

// Expects the pixels in one unbroken run, four bytes each in the order blue, green, red, alpha,
// with no padding between rows.
void measureThumbnail(const std::uint8_t* bgra, Frame& frame) {
    std::array<int, histogramBins> counts{};
    double red = 0, green = 0, blue = 0;
    for (int i = 0; i < thumbnailPixels; ++i) {
        const std::uint8_t* pixel = bgra + 4 * i;
        const double b = pixel[0] / 255.0, g = pixel[1] / 255.0, r = pixel[2] / 255.0;
        frame.luma[std::size_t(i)] = float(readingLuma(r, g, b));
        // Three steps per channel make 27 bins. Red 255, green 128 and blue 0 fall in steps 2, 1
        // and 0, so the pixel goes to bin 18 + 3 + 0 = 21.
        ++counts[std::size_t(9 * readingThird(r) + 3 * readingThird(g) + readingThird(b))];
        red += r;
        green += g;
        blue += b;
    }
    for (int k = 0; k < histogramBins; ++k)
        frame.hist[std::size_t(k)] = float(counts[std::size_t(k)]) / float(thumbnailPixels);
    frame.mean = {red / thumbnailPixels, green / thumbnailPixels, blue / thumbnailPixels};
    // Luma is linear in the channels, so the luma of the mean colour equals the mean luma of the
    // pixels.
    frame.brightness = readingLuma(frame.mean[0], frame.mean[1], frame.mean[2]);
}

// Splits the flow into a shift, a zoom and a turn. The flow holds two floats per pixel, and
// rowFloats is the distance between rows counted in floats, not bytes or pixels. Gives nothing for
// small fields or when ten samples or fewer are usable.
std::optional<Motion> motionFromFlow(const float* flow, int width, int height,
                                     std::ptrdiff_t rowFloats) {
    if (!flow || width <= kSmallestFlowSide || height <= kSmallestFlowSide) return std::nullopt;
    const int shorter = std::min(width, height);
    // A field of 144 x 81 is sampled every 3 pixels, starting at 1.
    const int grid = shorter < 48 ? 2 : shorter / 24;
    const double centreX = width / 2.0, centreY = height / 2.0;
    double sumX = 0, sumY = 0, divergence = 0, curl = 0, radius = 0;
    int count = 0;
    for (int y = grid / 2; y < height; y += grid) {
        const float* row = flow + std::ptrdiff_t(y) * rowFloats;
        for (int x = grid / 2; x < width; x += grid) {
            const double fx = row[2 * x], fy = row[2 * x + 1];
            if (!std::isfinite(fx) || !std::isfinite(fy)) continue;
            const double ax = x - centreX, ay = y - centreY;
            sumX += fx;
            sumY += fy;
            // Dividing these sums by the squared distances from the centre gives a least-squares
            // fit. If every point moves outward by 2 % of its distance, the divergence comes out
            // as 0.02; a small turn gives its angle in radians, positive for clockwise because y
            // points down.
            divergence += fx * ax + fy * ay;
            curl += fy * ax - fx * ay;
            radius += ax * ax + ay * ay;
            ++count;
        }
    }
    if (count <= kFewestFlowSamples || !(radius > 0)) return std::nullopt;
    return Motion{sumX / count / width, sumY / count / height, divergence / radius,
                  curl / radius};
}

std::optional<Motion> measureMotion(OpticalFlow& flow, const cv::Mat& previous,
                                    const cv::Mat& current) {
    const cv::Mat* field = flow.between(previous, current);
    if (!field) return std::nullopt;
    return motionFromFlow(field->ptr<float>(0), field->cols, field->rows,
                          std::ptrdiff_t(field->step1()));
}

std::vector<Frame> readFrames(const std::filesystem::path& file,
                              const std::function<bool()>& cancelled) {
    std::string error;
    std::unique_ptr<FrameSequence> sequence = FrameSequence::open(file, readSide, &error);
    if (!sequence) failReading(error);

    const int width = sequence->width(), height = sequence->height();
    // A picture of 16:9 at a flow width of 144 gets 81 rows; the minimum keeps at least one row
    // for extremely wide pictures.
    const int smallHeight = std::max(1, int(std::lround(double(height) * flowWidth / width)));
    cv::Mat small(smallHeight, flowWidth, CV_8UC4);
    cv::Mat thumbnail(thumbnailRows, thumbnailColumns, CV_8UC4);
    cv::Mat grey(smallHeight, flowWidth, CV_8UC1);
    cv::Mat keptGrey(smallHeight, flowWidth, CV_8UC1);
    bool haveKept = false;
    OpticalFlow flow;

    std::vector<Frame> frames;
    frames.reserve(expectedFrames(file));
    std::size_t index = 0;
    while (sequence->next()) {
        // Cancelling throws like a read error, so a caller never receives a partial list.
        if (cancelled && cancelled()) failReading(unreadableVideoMessage);
        const QImage& picture = sequence->picture();
        const cv::Mat shown(picture.height(), picture.width(), CV_8UC4,
                            const_cast<uchar*>(picture.constBits()),
                            std::size_t(picture.bytesPerLine()));
        cv::resize(shown, small, small.size(), 0, 0, cv::INTER_AREA);
        cv::resize(small, thumbnail, thumbnail.size(), 0, 0, cv::INTER_AREA);

        Frame& frame = frames.emplace_back();
        frame.time = sequence->seconds();
        // The thumbnail owns its memory without row padding, so the pointer to its first row
        // reaches all its pixels.
        measureThumbnail(thumbnail.ptr<std::uint8_t>(0), frame);
        // Frame 0 has nothing to be compared with, so motion is first measured on frame 2 and
        // spans two frames. Odd frames keep no motion.
        if (index % 2 == 0) {
            cv::cvtColor(small, grey, cv::COLOR_BGRA2GRAY);
            if (haveKept) frame.motion = measureMotion(flow, keptGrey, grey);
            // Swapping hands the buffers over without copying; the older picture is overwritten at
            // the next measured frame.
            cv::swap(grey, keptGrey);
            haveKept = true;
        }
        ++index;
    }
    // The loop ends both at the end of the video and on a failure, so only this check tells them
    // apart.
    if (!sequence->failure().empty()) failReading(sequence->failure());
    return frames;
}

}  // namespace pelmora::VideoStudier
