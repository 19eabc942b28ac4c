// Seeking drops the frames nothing refers to on the way to the time sought: a full-size
// 1080 x 1920 H.264 movie with B-frames, sought back and forth, gives exactly the pictures of a
// decoder that decodes every frame; a movie with a gap in its frames finds the frame before
// the gap even when that frame could have been dropped. A seek stopped part way (a newer one
// overtook it) leaves the decoder sound: whatever time comes next gives the same picture as a
// decoder that was never stopped. The picture a seek lands on, and the frames read on after
// it, are those of a decoder reading every frame from the start, with B-frames, an open GOP, a
// pyramid of B-frames or none.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/media/SeekMovies.h"
#include "platform/media/VideoDecoder.h"

namespace pelmora {
namespace {

using testing::SeekMovies;
using testing::ticksAt;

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

// A digest of the picture's pixels, so that a movie's every frame can be kept to compare.
std::uint64_t digest(const QImage& picture) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint64_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width() / 2; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

struct SeekThenRead {
    double time;     // sought
    int framesAfter; // then read on one frame at a time
};

// Every frame of the 4 s movie read in order, never seeking, by its time: the reference.
std::map<std::int64_t, std::uint64_t> framesReadInOrder(const std::filesystem::path& movie) {
    std::map<std::int64_t, std::uint64_t> frames;
    std::unique_ptr<VideoDecoder> reader = VideoDecoder::open(movie);
    if (!reader) {
        ADD_FAILURE() << "cannot open " << movie;
        return frames;
    }
    for (int i = 0; i < 120; ++i) {
        const QImage picture = reader->pictureAt(ticksAt(i / 30.0));
        if (picture.isNull()) {
            ADD_FAILURE() << movie << ": no frame " << i;
            return frames;
        }
        frames[reader->lastFrameTicks()] = digest(picture);
    }
    EXPECT_EQ(reader->seeks(), 0) << movie;
    return frames;
}

struct SeekMovie {
    const char* label;
    const std::filesystem::path* movie;
};

TEST(VideoDecoderSeek, SoughtPicturesAndThoseReadOnMatchReadingFromTheStart) {
    const SeekMovies& movies = SeekMovies::shared();
    const SeekMovie table[] = {
        {"1080 x 1920, B-frames", &movies.full},
        {"open GOP", &movies.openGop},
        {"B-frame pyramid", &movies.pyramid},
        {"no B-frames", &movies.noBFrames},
    };
    const std::vector<SeekThenRead> cases = {
        {3.5, 6},    // far ahead from the start, mid-stretch
        {0.6, 6},    // back to the first stretch
        {1.45, 6},   // ahead within the same stretch
        {2.0, 6},    // a key frame itself
        {1.97, 6},   // the frame before a key frame, read on across it
        {2.05, 3},   // just past a key frame, behind the frames shown before it (open GOP)
        {3.2, 0},    // back after reading on
        {3.2, 6},    // the same time again, then on
        {0.0, 6},    // the very first frame
        {3.9, 2},    // up to the last frame
    };
    for (const SeekMovie& m : table) {
        const std::map<std::int64_t, std::uint64_t> frames = framesReadInOrder(*m.movie);
        ASSERT_EQ(frames.size(), 120u) << m.label;
        std::unique_ptr<VideoDecoder> seeker = VideoDecoder::open(*m.movie);
        ASSERT_TRUE(seeker) << m.label;
        for (const SeekThenRead& c : cases) {
            for (int k = 0; k <= c.framesAfter; ++k) {
                const double t = c.time + k / 30.0;
                const QImage picture = seeker->pictureAt(ticksAt(t));
                const auto expected = frames.upper_bound(ticksAt(t) + 1);
                ASSERT_NE(expected, frames.begin()) << m.label << " " << t;
                ASSERT_FALSE(picture.isNull()) << m.label << " " << t;
                EXPECT_EQ(seeker->lastFrameTicks(), std::prev(expected)->first)
                    << m.label << " " << t;
                EXPECT_EQ(digest(picture), std::prev(expected)->second)
                    << m.label << ": picture at " << t << " s differs after seeking to " << c.time;
            }
        }
        EXPECT_GT(seeker->seeks(), 0) << m.label;
    }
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
    // Into an open GOP's frames before its key frame, whose seek is made again from the key
    // frame before: stopped before that, during it and after it.
    const std::vector<StoppedSeek> open = {
        {1.97, 0, 1.97},
        {1.97, 2, 1.97},
        {1.97, 8, 2.05},
        {1.97, 30, 0.5},
        {2.05, 3, 1.97},
    };
    EXPECT_EQ(expectSoundAfterStops(SeekMovies::shared().openGop, open), open.size());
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
