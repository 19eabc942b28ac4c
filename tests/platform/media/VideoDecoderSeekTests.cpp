// Seeking drops the frames nothing refers to on the way to the time sought: a full-size
// 1080 x 1920 H.264 movie with B-frames, sought back and forth, gives exactly the pictures of a
// decoder that decodes every frame; a movie with a gap in its frames finds the frame before
// the gap even when that frame could have been dropped. A seek stopped part way (a newer one
// overtook it) leaves the decoder sound: whatever time comes next gives the same picture as a
// decoder that was never stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

struct StoppedSeek {
    double first;     // the time whose seek is stopped
    int framesBefore; // frames decoded before the stop
    double next;      // the time asked then
};

// Each seek to `first` stopped after some frames, then `next` asked in full, on a fresh decoder
// beside a plain one that decodes every frame: a stopped call gives nothing and says so, the
// next picture is the plain one's. Returns how many seeks were stopped (one done before its
// stop came is not).
std::size_t expectSoundAfterStops(const std::filesystem::path& movie,
                           const std::vector<StoppedSeek>& cases) {
    std::size_t stops = 0;
    for (const StoppedSeek& c : cases) {
        std::unique_ptr<VideoDecoder> stopped = VideoDecoder::open(movie);
        std::unique_ptr<VideoDecoder> plain = VideoDecoder::open(movie);
        if (!stopped || !plain) {
            ADD_FAILURE() << "cannot open " << movie;
            return stops;
        }
        plain->setSkipsUnshownFrames(false);
        // A decoder that had read on somewhere first, as in a player.
        EXPECT_FALSE(stopped->pictureAt(ticksAt(0.1)).isNull());
        int asked = 0;
        const std::function<bool()> stop = [&] { return asked++ >= c.framesBefore; };
        const QImage none = stopped->pictureAt(ticksAt(c.first), stop);
        const std::string label = std::to_string(c.first) + " stopped after " +
                                  std::to_string(c.framesBefore) + ", then " +
                                  std::to_string(c.next);
        if (stopped->stopped()) ++stops;
        EXPECT_EQ(none.isNull(), stopped->stopped()) << label;
        const QImage picture = stopped->pictureAt(ticksAt(c.next));
        EXPECT_FALSE(stopped->stopped()) << label;
        const QImage expected = plain->pictureAt(ticksAt(c.next));
        EXPECT_FALSE(expected.isNull()) << label;
        EXPECT_EQ(stopped->lastFrameTicks(), plain->lastFrameTicks()) << label;
        EXPECT_TRUE(picture == expected) << "picture differs: " << label;
    }
    return stops;
}

TEST(VideoDecoderSeek, AStoppedSeekLeavesTheDecoderSoundForAnyNextTime) {
    const std::vector<StoppedSeek> cases = {
        {3.9, 0, 3.95},   // stopped before any frame, then later
        {3.9, 6, 3.95},   // part way, then later: reads on
        {3.9, 6, 2.3},    // part way, then earlier in the same stretch
        {3.9, 6, 3.9},    // the same time again
        {1.9, 3, 0.5},    // then before its key frame
        {1.8, 10, 3.99},  // then far ahead
    };
    EXPECT_EQ(expectSoundAfterStops(SeekMovies::shared().full, cases), cases.size());
}

TEST(VideoDecoderSeek, AStoppedSeekIntoAGapLeavesTheDecoderSound) {
    // Stops at every step of the seek into the gap, its redone seek included.
    std::vector<StoppedSeek> cases;
    for (int frames = 0; frames <= 48; frames += 3) {
        cases.push_back({2.2, frames, 2.3});
        cases.push_back({2.2, frames, 1.55});
    }
    EXPECT_GT(expectSoundAfterStops(SeekMovies::shared().gapped, cases), cases.size() / 2);
}

}  // namespace
}  // namespace pelmora
