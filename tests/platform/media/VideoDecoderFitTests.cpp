// Small pictures from the forward reader: the full-size phone movie read at every quarter of a
// second fitted within 48 pixels, without a seek, each the shrunken full-size frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include <QImage>

#include "platform/media/VideoDecoder.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

// The mean of a picture's red, green and blue, 0...255.
double meanLevelOf(const QImage& picture) {
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            sum += qRed(row[x]) + qGreen(row[x]) + qBlue(row[x]);
    }
    return sum / (3.0 * picture.width() * picture.height());
}

TEST(VideoDecoderFit, FittedPicturesAreTheFramesShrunkWithoutSeeking) {
    const auto movie = testing::MediaFixtures::get("portrait-1080.mp4");
    std::unique_ptr<VideoDecoder> small = VideoDecoder::open(movie);
    std::unique_ptr<VideoDecoder> full = VideoDecoder::open(movie);
    ASSERT_TRUE(small && full);
    small->fitWithin(48);
    for (int quarter = 0; quarter < 8; ++quarter) {
        const auto ticks = std::int64_t(quarter) * VideoDecoder::kTicksPerSecond / 4;
        const QImage shrunk = small->pictureAt(ticks);
        const QImage whole = full->pictureAt(ticks);
        ASSERT_EQ(shrunk.size(), QSize(27, 48)) << quarter;
        ASSERT_EQ(whole.size(), QSize(1080, 1920)) << quarter;
        EXPECT_NEAR(meanLevelOf(shrunk), meanLevelOf(whole), 2) << quarter;
    }
    EXPECT_EQ(small->seeks(), 0);
    // 0 gives the stored size again.
    small->fitWithin(0);
    EXPECT_EQ(small->pictureAt(VideoDecoder::kTicksPerSecond * 19 / 10).size(), QSize(1080, 1920));
}

}  // namespace
}  // namespace pelmora
