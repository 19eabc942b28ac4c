// Every conversion through libswscale stays inside the memory it is given: pictures made for it
// and the encoder's odd-sided conversion, each placed against an unmapped page so that a byte
// written or read past its end stops the test; and frames of full-size movies made by ffmpeg,
// decoded by every reader, against the picture the ffmpeg tool takes of the same moment.
// (AddressSanitizer does not see libswscale's own vector code, so the unmapped page does.)

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/media/EncoderPicture.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ScalerPicture.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoFrame.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace pelmora {
namespace {

// `bytes` of memory that end exactly where an unmapped page begins.
class GuardedMemory {
public:
    explicit GuardedMemory(std::size_t bytes) : bytes_(bytes) {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        mapped_ = (bytes + page - 1) / page * page + page;
        base_ = static_cast<std::uint8_t*>(
            mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) {
            base_ = nullptr;
            return;
        }
        mprotect(base_ + mapped_ - page, page, PROT_NONE);
        data_ = base_ + mapped_ - page - bytes;
        std::memset(data_, 0, bytes);
    }
    ~GuardedMemory() {
        if (base_) munmap(base_, mapped_);
    }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    std::size_t bytes_;
    std::size_t mapped_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

// A decoded-looking frame: every plane of the format filled with a pattern.
av::Frame patternFrame(int width, int height, AVPixelFormat format) {
    av::Frame frame = av::makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = plane == 0 || plane == 3 ? height : AV_CEIL_RSHIFT(height, d->log2_chroma_h);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    std::uint8_t(plane == 3 ? 255 : 16 + (x * 7 + y * 3 + plane * 50) % 220);
    }
    return frame;
}

TEST(ScalerPicture, RowsHoldEveryBlockLibswscaleWrites) {
    // Widths 8 past a multiple of 16 (a phone's 1080 and 360), just below and above, tiny ones.
    const int widths[] = {1080, 360, 1078, 1081, 1082, 1076, 1079, 2, 4, 8, 16, 24};
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                     AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUVA420P};
    struct Target {
        AVPixelFormat format;
        QImage::Format picture;
        int flags;
    };
    // The single-frame reader's and the player's conversions.
    const Target targets[] = {{AV_PIX_FMT_RGBA, QImage::Format_RGBA8888_Premultiplied, SWS_BICUBIC},
                              {AV_PIX_FMT_BGRA, QImage::Format_ARGB32_Premultiplied, SWS_BILINEAR}};
    const int height = 34;
    for (const int width : widths) {
        for (const AVPixelFormat format : formats) {
            for (const Target& target : targets) {
                const std::string label = std::to_string(width) + " " +
                                          av_get_pix_fmt_name(format) + " to " +
                                          av_get_pix_fmt_name(target.format);
                const av::Frame frame = patternFrame(width, height, format);
                // The picture's own bytes and not one more.
                const std::ptrdiff_t stride = scalerPictureStride(width);
                ASSERT_EQ(stride % 64, 0);
                ASSERT_GE(stride, width * 4);
                GuardedMemory memory(std::size_t(stride) * height);
                QImage picture(memory.data(), width, height, stride, target.picture);
                av::ScaleContext scaler(sws_getContext(width, height, format, width, height,
                                                       target.format, target.flags, nullptr,
                                                       nullptr, nullptr));
                ASSERT_TRUE(scaler) << label;
                setScalerColours(*scaler, *frame, SWS_CS_DEFAULT);
                ASSERT_TRUE(scaleFrameInto(*scaler, *frame, picture)) << label;
                // Every pixel written: opaque.
                int unwritten = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) unwritten += picture.constScanLine(y)[x * 4 + 3] != 255;
                EXPECT_EQ(unwritten, 0) << label;
            }
        }
    }
}

TEST(ScalerPicture, APackedOrMisfitPictureIsRefusedUntouched) {
    const av::Frame frame = patternFrame(1080, 16, AV_PIX_FMT_YUV420P);
    av::ScaleContext scaler(sws_getContext(1080, 16, AV_PIX_FMT_YUV420P, 1080, 16, AV_PIX_FMT_RGBA,
                                           SWS_BICUBIC, nullptr, nullptr, nullptr));
    ASSERT_TRUE(scaler);
    // Rows 4320 bytes apart: the last row's blocks would run 32 bytes past the picture.
    QImage packed(1080, 16, QImage::Format_RGBA8888_Premultiplied);
    packed.fill(Qt::transparent);
    EXPECT_FALSE(scaleFrameInto(*scaler, *frame, packed));
    EXPECT_EQ(packed.pixel(0, 0), 0u);
    QImage smaller = makeScalerPicture(1080, 15, QImage::Format_RGBA8888_Premultiplied);
    EXPECT_FALSE(scaleFrameInto(*scaler, *frame, smaller));
    QImage made = makeScalerPicture(1080, 16, QImage::Format_RGBA8888_Premultiplied);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.bytesPerLine(), 4352);
    EXPECT_TRUE(scaleFrameInto(*scaler, *frame, made));
    // A picture shared with another holder is copied by bits(): packed rows again, refused.
    QImage holder = makeScalerPicture(1080, 16, QImage::Format_RGBA8888_Premultiplied);
    QImage shared = holder;
    EXPECT_FALSE(scaleFrameInto(*scaler, *frame, shared));
    EXPECT_TRUE(makeScalerPicture(0, 16, QImage::Format_RGBA8888_Premultiplied).isNull());
}

TEST(PictureConverter, OddSidesReadNothingPastTheCallersPicture) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1079, 1919}, Size{1081, 1920}, Size{359, 641}, Size{17, 9},
                            Size{3, 3}, Size{1, 1}, Size{1, 2}}) {
        const std::string label = std::to_string(size.w) + "x" + std::to_string(size.h);
        const std::size_t stride = std::size_t(size.w) * 4;
        // The caller's BGRA picture ends where the unmapped page begins.
        GuardedMemory source(stride * size.h);
        for (std::size_t i = 0; i < source.size(); ++i)
            source.data()[i] = (i % 4 == 3) ? 255 : std::uint8_t((i * 37 + i / stride * 11) % 256);
        EncoderPicture guarded(size.w, size.h);
        PictureConverter(size.w, size.h).convert(source.data(), std::ptrdiff_t(stride), guarded);

        // The same picture with room after it, converted in one piece by libswscale.
        std::vector<std::uint8_t> roomy(source.size() + 256, 0);
        std::memcpy(roomy.data(), source.data(), source.size());
        av::Frame whole = av::makeFrame();
        whole->format = AV_PIX_FMT_YUV420P;
        whole->width = size.w + (size.w & 1);
        whole->height = size.h + (size.h & 1);
        ASSERT_GE(av_frame_get_buffer(whole.get(), 0), 0);
        av::ScaleContext scaler(sws_getContext(size.w, size.h, AV_PIX_FMT_BGRA, size.w, size.h,
                                               AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                               nullptr));
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        sws_getColorspaceDetails(scaler.get(), &inverse, &srcRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation);
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, brightness, contrast,
                                 saturation);
        const std::uint8_t* planes[1] = {roomy.data()};
        const int strides[1] = {int(stride)};
        sws_scale(scaler.get(), planes, strides, 0, size.h, whole->data, whole->linesize);
        const AVFrame& mine = *guarded.frame();
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? (size.w + 1) / 2 : size.w;
            const int h = plane ? (size.h + 1) / 2 : size.h;
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(mine.data[plane] + y * mine.linesize[plane],
                                      whole->data[plane] + y * whole->linesize[plane], w),
                          0)
                    << label << " plane " << plane << " row " << y;
        }
    }
}

// --- Full-size movies made by ffmpeg ------------------------------------------------------------

class ScalerMovieTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
};

TEST_F(ScalerMovieTest, EachReaderGivesTheFrameFfmpegTakes) {
    struct Case {
        const char* movie;
        double seconds;
        double maxSize;  // the single-frame readers' limit
        QSize size;      // what they give
    };
    // At their own size (the grab of "Edit in Design", and a small clip in a story's frame), and
    // scaled down for a thumbnail.
    const Case cases[] = {{"portrait-1080.mp4", 1.0, 4096, {1080, 1920}},
                          {"portrait-360.mp4", 0.5, 720, {360, 640}},
                          {"portrait-1080.mp4", 1.5, 720, {405, 720}}};
    for (const Case& c : cases) {
        const auto& movie = testing::MediaFixtures::get(c.movie);
        const std::string label = std::string(c.movie) + " at " + std::to_string(c.seconds);
        const QImage reference = testing::ffmpegFrame(movie, c.seconds, scratch.path());
        ASSERT_FALSE(reference.isNull()) << label;
        const QImage expected =
            reference.size() == c.size
                ? reference
                : reference.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Scaling by another filter moves edge pixels further than a conversion does.
        const bool sameSize = reference.size() == c.size;
        const double allowedMean = sameSize ? 2.5 : 4.0;
        const double allowedFar = sameSize ? 0.02 : 0.05;

        const QImage nearby = decodeVideoFrame(movie, c.seconds, c.maxSize, 30);
        ASSERT_EQ(nearby.size(), c.size) << label;
        EXPECT_EQ(nearby.format(), QImage::Format_RGBA8888_Premultiplied);
        testing::PictureDistance d = testing::pictureDistance(nearby, expected);
        EXPECT_LT(d.meanLevels, allowedMean) << label << ": " << d;
        EXPECT_LT(d.farShare, allowedFar) << label << ": " << d;

        // The frame on screen then (a frame starts right at these times).
        const QImage onScreen = decodeVideoFrameOnScreen(movie, c.seconds, c.maxSize, 30);
        d = testing::pictureDistance(onScreen, expected);
        EXPECT_LT(d.meanLevels, allowedMean) << label << " on screen: " << d;

        // The player's, filmstrip's and export's reader: always the frame's own size.
        if (reference.size() != c.size) continue;
        std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(movie);
        ASSERT_TRUE(decoder) << label;
        const QImage played = decoder->pictureAt(
            std::int64_t(std::llround(c.seconds * VideoDecoder::kTicksPerSecond)));
        d = testing::pictureDistance(played, reference);
        EXPECT_LT(d.meanLevels, allowedMean) << label << " played: " << d;
        EXPECT_LT(d.farShare, 0.02) << label << " played: " << d;
    }
}

}  // namespace
}  // namespace pelmora
