// Seeking drops the frames nothing refers to on the way to the time sought: a full-size
// 1080 x 1920 H.264 movie with B-frames, sought back and forth, gives exactly the pictures of a
// decoder that decodes every frame; a movie with a gap in its frames finds the frame before
// the gap even when that frame could have been dropped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/ScratchFolder.h"
#include "platform/media/VideoDecoder.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

class SeekMovies {
public:
    static SeekMovies& shared() {
        static SeekMovies movies;
        return movies;
    }
    // 4 s of 1080 x 1920 at 30 fps, a key frame every 2 s, B-frames (the players' usual input).
    std::filesystem::path full;
    // 4 s of 64 x 48 at 30 fps, B-frames, without the frames from 1.5 s to 2.5 s.
    std::filesystem::path gapped;

private:
    SeekMovies() {
        full = folder_.path() / "seek-1080.mp4";
        gapped = folder_.path() / "seek-gap.mp4";
        run("-f lavfi -i testsrc2=size=1080x1920:rate=30 -t 4 -c:v libx264 -preset veryfast "
            "-bf 3 -g 60 -pix_fmt yuv420p '" + full.string() + "'");
        run("-f lavfi -i testsrc2=size=64x48:rate=30 -t 4 "
            "-vf \"select='not(between(t,1.5,2.5))'\" -fps_mode vfr -c:v libx264 -preset "
            "veryfast -bf 3 -g 60 -pix_fmt yuv420p '" + gapped.string() + "'");
    }
    static void run(const std::string& arguments) {
        const std::string command = "timeout 120 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "movie failed: " << command;
    }
    ScratchFolder folder_;
};

std::int64_t ticksAt(double seconds) {
    return std::int64_t(seconds * double(VideoDecoder::kTicksPerSecond) + 0.5);
}

// Each time sought by a skipping decoder and by one that decodes everything: the same picture.
// A seek redone without dropping adds one to the count.
void expectSamePictures(const std::filesystem::path& movie, const std::vector<double>& times,
                        bool redoes) {
    std::unique_ptr<VideoDecoder> skipping = VideoDecoder::open(movie);
    std::unique_ptr<VideoDecoder> every = VideoDecoder::open(movie);
    ASSERT_TRUE(skipping && every);
    every->setSkipsUnshownFrames(false);
    for (const double t : times) {
        const QImage fast = skipping->pictureAt(ticksAt(t));
        const QImage plain = every->pictureAt(ticksAt(t));
        ASSERT_FALSE(plain.isNull()) << t;
        ASSERT_EQ(fast.size(), plain.size()) << t;
        EXPECT_EQ(skipping->lastFrameTicks(), every->lastFrameTicks()) << t;
        EXPECT_TRUE(fast == plain) << "picture at " << t << " s differs";
    }
    if (redoes)
        EXPECT_GT(skipping->seeks(), every->seeks());
    else
        EXPECT_EQ(skipping->seeks(), every->seeks());
    EXPECT_GT(skipping->skippablePackets(), 0);
    EXPECT_EQ(every->skippablePackets(), 0);
}

TEST(VideoDecoderSeek, FullSizePicturesMatchDecodingEveryFrame) {
    // Forward to the first time, back, far ahead, just past a key frame, the last frame.
    expectSamePictures(SeekMovies::shared().full, {0.2, 3.9, 1.1, 0.5, 3.2, 2.05, 1.95, 3.99},
                       false);
}

TEST(VideoDecoderSeek, AFrameBeforeAGapIsFoundEvenWhenDroppable) {
    // Times inside the gap show the last frame before it, which nothing refers to: those
    // seeks are made again decoding every frame.
    expectSamePictures(SeekMovies::shared().gapped, {3.5, 1.8, 2.4, 0.9, 2.2, 3.9, 1.6}, true);
}

}  // namespace
}  // namespace pelmora
