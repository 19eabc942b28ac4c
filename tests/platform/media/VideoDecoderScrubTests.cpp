// A playhead dragged back and forth over full-size 1080 x 1920 H.264 movies, the decoder keeping
// the frames it passed within a bound: at every position the picture, and the planes it was
// converted from, are those a decoder opened for just that time shows, going forward, back
// within a stretch, back and forth across a key frame, into an open GOP's frames shown before
// its key frame and over a pyramid of B-frames. The kept frames never hold more bytes than their
// bound, and the drag seeks less than without them. Two decoders sharing one bound each show
// their own movie, and one closed lets go of its frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/imaging/YuvSource.h"
#include "platform/media/DecodedFrameCache.h"
#include "platform/media/SeekMovies.h"
#include "platform/media/VideoDecoder.h"

namespace pelmora {
namespace {

using testing::SeekMovies;
using testing::ticksAt;

// The planes' visible samples, row by row.
std::vector<std::uint8_t> planeSamples(const YuvSource& source) {
    std::vector<std::uint8_t> samples;
    const auto add = [&](const std::uint8_t* plane, std::ptrdiff_t stride, int width,
                         int height) {
        for (int y = 0; y < height; ++y)
            samples.insert(samples.end(), plane + y * stride, plane + y * stride + width);
    };
    add(source.planes.y, source.planes.yStride, source.width, source.height);
    add(source.planes.u, source.planes.uStride, source.width / 2, source.height / 2);
    add(source.planes.v, source.planes.vStride, source.width / 2, source.height / 2);
    return samples;
}

struct Shown {
    std::int64_t ticks = -1;
    QImage picture;
    std::vector<std::uint8_t> planes;
};

Shown shownBy(VideoDecoder& decoder, double t) {
    Shown shown;
    shown.picture = decoder.pictureAt(ticksAt(t));
    shown.ticks = decoder.lastFrameTicks();
    if (const std::shared_ptr<const YuvSource> planes = decoder.shownPlanes())
        shown.planes = planeSamples(*planes);
    return shown;
}

// What a decoder opened for just that time shows, each time decoded once.
class FreshPictures {
public:
    explicit FreshPictures(std::filesystem::path movie) : movie_(std::move(movie)) {}
    const Shown& at(double t) {
        auto found = shown_.find(t);
        if (found != shown_.end()) return found->second;
        std::unique_ptr<VideoDecoder> fresh = VideoDecoder::open(movie_);
        if (!fresh) {
            ADD_FAILURE() << "cannot open " << movie_;
            return shown_[t];
        }
        return shown_[t] = shownBy(*fresh, t);
    }

private:
    std::filesystem::path movie_;
    std::map<double, Shown> shown_;
};

void expectShownAsFresh(VideoDecoder& decoder, FreshPictures& fresh, double t,
                        const std::string& label) {
    const Shown shown = shownBy(decoder, t);
    const Shown& expected = fresh.at(t);
    ASSERT_FALSE(expected.picture.isNull()) << label << " " << t;
    ASSERT_FALSE(shown.picture.isNull()) << label << " " << t;
    EXPECT_EQ(shown.ticks, expected.ticks) << label << " " << t;
    EXPECT_TRUE(shown.picture == expected.picture) << label << ": picture at " << t << " s";
    EXPECT_FALSE(shown.planes.empty()) << label << " " << t;
    EXPECT_TRUE(shown.planes == expected.planes) << label << ": planes at " << t << " s";
}

struct DragStep {
    double time;
    int stopAfter = -1;  // frames decoded before a newer position overtakes this one; -1: none
};

// A drag over the 4 s movies (key frames at 0 and 2 s): forward reading on, back within the
// first stretch, forward across the key frame, back across it into the frames shown just
// before it (an open GOP's leading frames), on again, back to a frame kept long ago, a far
// jump to the end; then a step back overtaken part way by one a little further on, and back
// around both.
const std::vector<DragStep> kDrag = {
    {0.3},  {0.5},  {0.9},  {1.4},  {1.2},  {0.95}, {0.6}, {1.0},  {1.5},  {1.85},
    {1.97}, {2.1},  {2.4},  {2.2},  {2.03}, {1.98}, {1.93}, {1.7}, {2.0},  {2.6},
    {3.1},  {2.7},  {2.35}, {1.99}, {1.6},  {1.45}, {3.9},  {1.4}, {0.8, 3}, {1.0},
    {0.7},  {0.75}, {0.65}, {0.85}};

struct DragMovie {
    const char* label;
    const std::filesystem::path* movie;
};

TEST(VideoDecoderScrub, ADragShowsWhatAFreshDecoderShowsWithinTheBound) {
    const SeekMovies& movies = SeekMovies::shared();
    const DragMovie table[] = {
        {"B-frames", &movies.full},
        {"open GOP", &movies.openGopFull},
        {"B-frame pyramid", &movies.pyramidFull},
    };
    // A bound of a few frames, always full, and one holding most of a stretch (which spares
    // seeks).
    const int bounds[] = {6, 40};
    for (const DragMovie& m : table) {
        FreshPictures fresh(*m.movie);
        for (const int frames : bounds) {
            const std::string label = std::string(m.label) + ", " + std::to_string(frames) +
                                      " frames kept";
            auto kept = std::make_shared<DecodedFrameCache>(
                std::size_t(frames) * DecodedFrameCache::frameBytes(1080, 1920));
            ASSERT_EQ(kept->capacity(1080, 1920), frames);
            std::unique_ptr<VideoDecoder> dragged = VideoDecoder::open(*m.movie);
            std::unique_ptr<VideoDecoder> plain = VideoDecoder::open(*m.movie);
            ASSERT_TRUE(dragged && plain) << label;
            dragged->keepFramesIn(kept);
            int stops = 0;
            for (const DragStep& step : kDrag) {
                const double t = step.time;
                if (step.stopAfter >= 0) {
                    int decoded = 0;
                    const std::function<bool()> overtaken = [&] {
                        return decoded++ >= step.stopAfter;
                    };
                    // Unless its frame is kept, nothing is shown.
                    const QImage none = dragged->pictureAt(ticksAt(t), overtaken);
                    EXPECT_EQ(none.isNull(), dragged->stopped()) << label << " " << t;
                    stops += dragged->stopped() ? 1 : 0;
                    continue;
                }
                expectShownAsFresh(*dragged, fresh, t, label);
                (void)plain->pictureAt(ticksAt(t));
                EXPECT_LE(kept->heldBytes(), kept->limitBytes()) << label << " " << t;
                EXPECT_LE(kept->frames(), std::size_t(frames)) << label << " " << t;
            }
            EXPECT_GT(kept->frames(), 0u) << label;
            if (frames < 40) EXPECT_EQ(stops, 1) << label;
            if (frames >= 40)
                EXPECT_LT(dragged->seeks(), plain->seeks()) << label;
            else
                EXPECT_LE(dragged->seeks(), plain->seeks()) << label;
        }
    }
}

TEST(VideoDecoderScrub, TwoDecodersSharingOneBoundShowTheirOwnMovies) {
    const SeekMovies& movies = SeekMovies::shared();
    FreshPictures freshFull(movies.full), freshPyramid(movies.pyramidFull);
    auto kept = std::make_shared<DecodedFrameCache>(12 * DecodedFrameCache::frameBytes(1080, 1920));
    std::unique_ptr<VideoDecoder> full = VideoDecoder::open(movies.full);
    std::unique_ptr<VideoDecoder> pyramid = VideoDecoder::open(movies.pyramidFull);
    ASSERT_TRUE(full && pyramid);
    full->keepFramesIn(kept);
    pyramid->keepFramesIn(kept);
    // The same times in both: a frame of one kept at a time must not answer for the other.
    for (const double t : {0.4, 0.8, 0.6, 1.1, 0.7, 2.2, 1.95, 2.5, 2.3}) {
        expectShownAsFresh(*full, freshFull, t, "B-frames");
        expectShownAsFresh(*pyramid, freshPyramid, t, "pyramid");
        EXPECT_LE(kept->heldBytes(), kept->limitBytes()) << t;
    }
    // A decoder closed lets go of its frames; the other's still answer.
    const std::size_t both = kept->frames();
    pyramid.reset();
    EXPECT_LT(kept->frames(), both);
    EXPECT_GT(kept->frames(), 0u);
    for (const double t : {2.4, 2.25}) expectShownAsFresh(*full, freshFull, t, "after closing");
}

}  // namespace
}  // namespace pelmora
