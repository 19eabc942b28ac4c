// The timeline's frame and peak caches on real files: keys by half second, upright frames of
// a turned phone movie, at most eight open decoders, peaks at 50 a second, and what is kept
// of a read that failed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QImage>

#include "platform/core/Allocator.h"
#include "platform/core/CachePurges.h"
#include "platform/core/Scheduler.h"
#include "storage/AssetFiles.h"
#include "video/BuilderFixtures.h"
#include "video/FilmstripCache.h"
#include "video/WaveformCache.h"

namespace pelmora {
namespace {

void ffmpeg(const std::string& arguments) {
    const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A file made once in the media folder, registered under a new asset id on each call.
Asset madeAsset(const std::string& name, const std::string& recipe, AssetKind kind) {
    const std::filesystem::path file = testing::BuilderMedia::folder() / name;
    if (!std::filesystem::exists(file)) ffmpeg(recipe + " '" + file.string() + "'");
    Asset asset = Asset::make(kind, name, name);
    AssetFiles::shared().put({asset});
    return asset;
}

TEST(FilmstripCache, FramesShareHalfSecondsAndComeUpright) {
    const Uuid id = Uuid::random();
    EXPECT_EQ(FilmstripCache::key(id, 3.2), id.toString() + "-6");
    EXPECT_EQ(FilmstripCache::key(id, 3.4), FilmstripCache::key(id, 3.2));
    EXPECT_EQ(FilmstripCache::key(id, 3.6), id.toString() + "-7");

    // 64 x 32, red on the left and blue on the right, stored with a quarter turn.
    madeAsset("flat.mp4",
              "-f lavfi -i color=c=red:s=32x32:d=1 -f lavfi -i color=c=blue:s=32x32:d=1 "
              "-filter_complex hstack -c:v libx264 -preset ultrafast -pix_fmt yuv420p",
              AssetKind::video);
    const Asset phone = madeAsset(
        "turned.mp4",
        "-i '" + (testing::BuilderMedia::folder() / "flat.mp4").string() +
            "' -c copy -metadata:s:v:0 rotate=90",
        AssetKind::video);
    const auto frame = FilmstripCache::shared().frame(phone.id, 0.5);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), QSize(32, 64));
    // The player the file was meant for turns it the same way: ffmpeg's own upright picture.
    const auto upright = testing::BuilderMedia::folder() / "turned.png";
    ffmpeg("-i '" + AssetFiles::shared().lookupURL(phone.id)->string() +
           "' -frames:v 1 '" + upright.string() + "'");
    const QImage expected(QString::fromStdString(upright.string()));
    ASSERT_EQ(expected.size(), frame->size());
    for (const QPoint at : {QPoint(16, 8), QPoint(16, 56)}) {
        const QRgb ours = frame->pixel(at), theirs = expected.pixel(at);
        EXPECT_NEAR(qRed(ours), qRed(theirs), 40) << at.y();
        EXPECT_NEAR(qBlue(ours), qBlue(theirs), 40) << at.y();
    }
}

TEST(FilmstripCache, KeepsEightDecodersAndEmptiesUnderPressure) {
    FilmstripCache& cache = FilmstripCache::shared();
    cache.removeAll();
    std::vector<Asset> assets;
    for (int i = 0; i < 9; ++i) {
        assets.push_back(madeAsset("strip.mp4",
                                   "-f lavfi -i testsrc=s=32x32:r=10:d=2 -c:v libx264 -preset "
                                   "ultrafast -pix_fmt yuv420p",
                                   AssetKind::video));
        ASSERT_TRUE(cache.frame(assets.back().id, 1.0));
    }
    EXPECT_EQ(cache.openDecoders(), 8u);
    EXPECT_FALSE(cache.hasDecoder(assets[0].id));
    EXPECT_TRUE(cache.hasDecoder(assets[8].id));

    CachePurges::shared().run(CacheSlot::filmstrips, PurgeLevel::critical);
    EXPECT_EQ(cache.openDecoders(), 0u);
    ASSERT_TRUE(cache.frame(assets[8].id, 1.0));  // made again
    EXPECT_TRUE(cache.hasDecoder(assets[8].id));
    EXPECT_FALSE(cache.frame(Uuid::random(), 1.0));  // no file, no frame
}

// A decoder nobody asks is closed with its pictures once the idle time has passed on the
// cache's clock, the freed heap handed back, one asked meanwhile stays until its own time is
// up, and a frame already made needs no decoder; a new frame opens the decoder again. A
// warning of memory pressure closes the decoders and keeps the frames, and later frames still
// come.
TEST(FilmstripCache, ClosesIdleDecodersOnItsClockAndUnderPressure) {
    ManualScheduler clock;
    FilmstripCache cache;
    cache.useScheduler(clock);
    const std::string recipe =
        "-f lavfi -i testsrc=s=32x32:r=10:d=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    const Asset first = madeAsset("strip.mp4", recipe, AssetKind::video);
    const Asset second = madeAsset("strip.mp4", recipe, AssetKind::video);
    ASSERT_TRUE(cache.frame(first.id, 0.5));
    clock.advance(FilmstripCache::kDecoderIdle / 2);
    ASSERT_TRUE(cache.frame(second.id, 0.5));
    EXPECT_EQ(cache.openDecoders(), 2u);
    EXPECT_GT(cache.openDecoderBytes(), 0u);

    const int releases = freeMemoryReleases();
    clock.advance(FilmstripCache::kDecoderIdle / 2);
    EXPECT_FALSE(cache.hasDecoder(first.id));
    EXPECT_TRUE(cache.hasDecoder(second.id));
    EXPECT_EQ(freeMemoryReleases(), releases + 1);
    ASSERT_TRUE(cache.frame(first.id, 0.7));  // the same half second: kept, no decoder
    EXPECT_FALSE(cache.hasDecoder(first.id));

    clock.advance(FilmstripCache::kDecoderIdle);
    EXPECT_EQ(cache.openDecoders(), 0u);
    EXPECT_EQ(cache.openDecoderBytes(), 0u);
    EXPECT_EQ(clock.countPending(), 0u);  // nothing open, nothing left to sweep
    EXPECT_EQ(freeMemoryReleases(), releases + 2);

    // A time not seen yet, after every decoder went: the decoder opens again and the frame is
    // another of the movie's (its test pattern moves).
    const auto again = cache.frame(first.id, 1.6);
    ASSERT_TRUE(again);
    EXPECT_TRUE(cache.hasDecoder(first.id));
    EXPECT_EQ(again->size(), QSize(32, 32));
    EXPECT_NE(*again, *cache.frame(first.id, 0.5));

    // The shared cache under a warning: decoders closed, frames kept.
    FilmstripCache& shared = FilmstripCache::shared();
    shared.removeAll();
    ASSERT_TRUE(shared.frame(first.id, 1.0));
    const std::size_t frames = shared.frameBytes();
    EXPECT_EQ(shared.openDecoders(), 1u);
    CachePurges::shared().run(CacheSlot::filmstrips, PurgeLevel::warning);
    EXPECT_EQ(shared.openDecoders(), 0u);
    EXPECT_EQ(shared.frameBytes(), frames);
    ASSERT_TRUE(shared.frame(first.id, 0.0));
    EXPECT_EQ(shared.openDecoders(), 1u);
    CachePurges::shared().run(CacheSlot::filmstrips, PurgeLevel::critical);
    EXPECT_EQ(shared.frameBytes(), 0u);
    EXPECT_EQ(shared.openDecoders(), 0u);
    ASSERT_TRUE(shared.frame(first.id, 1.0));
}

// Full-size phone footage: a frame comes at the strip's size, and the open decoders are bounded
// by what they are estimated to hold as well as by their count.
TEST(FilmstripCache, BoundsDecodersByTheirBytes) {
    ManualScheduler clock;
    FilmstripCache cache;
    cache.useScheduler(clock);
    const std::string recipe =
        "-f lavfi -i testsrc2=s=1080x1920:r=30:d=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    const std::size_t each = FilmstripCache::decoderBytes(1080, 1920);
    const std::size_t fitting = FilmstripCache::kMaxDecoderBytes / each;
    ASSERT_LT(fitting, FilmstripCache::kMaxDecoders);
    std::vector<Asset> assets;
    for (std::size_t i = 0; i <= fitting; ++i) {
        assets.push_back(madeAsset("phone-strip.mp4", recipe, AssetKind::video));
        const auto frame = cache.frame(assets.back().id, 0.5);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->size(), QSize(90, 160));
    }
    EXPECT_EQ(cache.openDecoders(), fitting);
    EXPECT_LE(cache.openDecoderBytes(), FilmstripCache::kMaxDecoderBytes);
    EXPECT_FALSE(cache.hasDecoder(assets.front().id));
    EXPECT_TRUE(cache.hasDecoder(assets.back().id));
}

// A tile shows the frame's middle, filling it: a wide frame loses its sides in a tall tile.
// The scaled picture is made once per frame and size, and goes with the frames under pressure.
TEST(FilmstripCache, ScaledTilesFillTheTileWithTheMiddleAndAreKept) {
    FilmstripCache& cache = FilmstripCache::shared();
    QImage frame(160, 90, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0, 0, 255));
    for (int y = 0; y < 90; ++y)
        for (int x = 60; x < 100; ++x) frame.setPixelColor(x, y, QColor(255, 0, 0));
    const QImage tile = cache.scaledTile(frame, QSize(24, 34));
    ASSERT_EQ(tile.size(), QSize(24, 34));
    // 34 high from 90: the middle 63.5 of the 160 wide, so the red band (40 wide) is ~15 of 24.
    EXPECT_EQ(tile.pixelColor(12, 17), QColor(255, 0, 0));
    EXPECT_EQ(tile.pixelColor(0, 17), QColor(0, 0, 255));
    EXPECT_EQ(tile.pixelColor(23, 33), QColor(0, 0, 255));
    EXPECT_EQ(cache.scaledTile(frame, QSize(24, 34)).cacheKey(), tile.cacheKey());
    EXPECT_NE(cache.scaledTile(frame, QSize(36, 60)).cacheKey(), tile.cacheKey());
    EXPECT_TRUE(cache.scaledTile(QImage(), QSize(24, 34)).isNull());
    EXPECT_TRUE(cache.scaledTile(frame, QSize(0, 34)).isNull());
    CachePurges::shared().run(CacheSlot::filmstrips, PurgeLevel::critical);
    EXPECT_NE(cache.scaledTile(frame, QSize(24, 34)).cacheKey(), tile.cacheKey());
}

TEST(WaveformCache, PeaksFiftyASecondAndKeepOnlyAMissingSoundTrack) {
    WaveformCache& cache = WaveformCache::shared();
    const Asset half = madeAsset("half.wav", "-f lavfi -i sine=f=300:d=0.5", AssetKind::audio);
    const std::vector<float> peaks = cache.loadPeaks(half.id);
    EXPECT_EQ(peaks.size(), 25u);
    EXPECT_FLOAT_EQ(*std::max_element(peaks.begin(), peaks.end()), 1.0f);

    const Asset silent =
        madeAsset("quiet.wav", "-f lavfi -i anullsrc=r=8000:cl=mono -t 1", AssetKind::audio);
    const std::vector<float> zeros = cache.loadPeaks(silent.id);
    EXPECT_EQ(zeros.size(), 50u);
    EXPECT_EQ(*std::max_element(zeros.begin(), zeros.end()), 0.0f);

    // No sound track: an empty list, kept, not read again.
    const Asset mute = madeAsset("mute.mp4",
                                 "-f lavfi -i color=s=16x16:d=1 -c:v libx264 -preset ultrafast "
                                 "-pix_fmt yuv420p",
                                 AssetKind::video);
    EXPECT_TRUE(cache.loadPeaks(mute.id).empty());
    const auto reads = cache.reads();
    EXPECT_TRUE(cache.loadPeaks(mute.id).empty());
    EXPECT_EQ(cache.reads(), reads);

    // A file still being written (nothing readable yet) gets its peaks once it is whole.
    Asset growing = Asset::make(AssetKind::audio, "growing.wav", "growing.wav");
    AssetFiles::shared().put({growing});
    const auto file = *AssetFiles::shared().lookupURL(growing.id);
    std::ofstream(file) << "RIFF";
    EXPECT_TRUE(cache.loadPeaks(growing.id).empty());
    ffmpeg("-f lavfi -i sine=f=300:d=1 -f wav '" + file.string() + "'");
    EXPECT_EQ(cache.loadPeaks(growing.id).size(), 50u);
}

}  // namespace
}  // namespace pelmora
