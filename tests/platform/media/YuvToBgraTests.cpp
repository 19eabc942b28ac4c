// Decoded 4:2:0 frames converted to BGRA by our vector code give libswscale's bytes, as the
// decoders configure it: random planes in each matrix and range they meet, at full size and at
// widths that leave a tail to the per-pixel code.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/media/FFmpeg.h"
#include "platform/media/ScalerPicture.h"

namespace pelmora {
namespace {

// Each case fills one frame, converts it once through libswscale and once through
// convertYuv420Frame, and compares the two pictures byte by byte. The last part checks that a
// frame 33 wide is refused.
TEST(YuvToBgra, GivesTheBytesOfLibswscale) {
    const struct {
        const char* name;
        int width, height;
        AVPixelFormat format;
        AVColorSpace matrix;
        AVColorRange range;
    } cases[] = {
        {"full-size story, BT.709", 1080, 1920, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709,
         AVCOL_RANGE_MPEG},
        {"untagged high definition", 1280, 720, AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
         AVCOL_RANGE_UNSPECIFIED},
        {"untagged small, a tail", 98, 74, AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
         AVCOL_RANGE_MPEG},
        {"full range BT.601", 64, 36, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG},
        {"old J format", 34, 6, AV_PIX_FMT_YUVJ420P, AVCOL_SPC_SMPTE170M,
         AVCOL_RANGE_UNSPECIFIED},
        {"tiny", 2, 2, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    };
    // The seed is fixed, so each run fills the planes with the same samples and a failure can be
    // repeated.
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        av::Frame frame = av::makeFrame();
        AVFrame& f = *frame;
        f.format = c.format;
        f.width = c.width;
        f.height = c.height;
        f.colorspace = c.matrix;
        f.color_range = c.range;
        ASSERT_GE(av_frame_get_buffer(&f, 0), 0);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? c.height : c.height / 2;
            // The inner loop runs over the whole stride, not just the visible width, so any
            // padding at the row ends holds random bytes too.
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < f.linesize[plane]; ++x)
                    f.data[plane][std::ptrdiff_t(y) * f.linesize[plane] + x] =
                        std::uint8_t(random());
        }
        // Both converters get the same fallback matrix, or untagged frames could differ for that
        // reason alone: 1280 x 720 takes BT.709, 98 x 74 takes BT.601.
        const int untagged = c.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        // Source and target sizes are equal, so the scaler only converts the layout and colours.
        SwsContext* scaler =
            sws_getContext(c.width, c.height, AVPixelFormat(scalerSourceFormat(f)), c.width,
                           c.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        ASSERT_NE(scaler, nullptr);
        setScalerColours(*scaler, f, untagged);
        QImage want = makeScalerPicture(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        const bool scaled = scaleFrameInto(*scaler, f, want);
        // Freed before the assertion on its result, since a failing ASSERT_TRUE returns from the
        // test and would leak the context.
        sws_freeContext(scaler);
        ASSERT_TRUE(scaled);
        QImage got = makeScalerPicture(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(convertYuv420Frame(f, got, untagged));
        // Only the largest difference is kept, so a bad case reports one number instead of a
        // failure for each byte.
        int worst = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width * 4; ++x) {
                const int d = std::abs(int(got.constScanLine(y)[x]) - int(want.constScanLine(y)[x]));
                worst = std::max(worst, d);
            }
        }
        EXPECT_EQ(worst, 0);
    }

    // Odd sides and other layouts are left to libswscale.
    av::Frame odd = av::makeFrame();
    // The samples are never filled in, because only the refusal is checked.
    odd->format = AV_PIX_FMT_YUV420P;
    odd->width = 33;
    odd->height = 6;
    ASSERT_GE(av_frame_get_buffer(odd.get(), 0), 0);
    QImage picture = makeScalerPicture(33, 6, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(convertYuv420Frame(*odd, picture, SWS_CS_ITU601));
}

}  // namespace
}  // namespace pelmora
