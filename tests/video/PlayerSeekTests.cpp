// Fast seeks on a full-size movie: a seek overtakes the ones still decoding, and the frame
// painted last is always the one asked last, read back from its content (each frame of the
// movie shows its own number in bars), with every earlier seek completed by it. And playing
// it: each tick shows its own frame, drawn ahead or afresh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>


#include "platform/ScratchFolder.h"
#include "platform/core/Scheduler.h"
#include "support/EventLoopWait.h"
#include "video/CompositionPlayer.h"
#include "video/FrameSink.h"
#include "video/MontageFixtures.h"
#include "video/PLInstruction.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

constexpr int kBits = 8;
constexpr int kWidth = 270, kHeight = 480;  // a quarter of the movie's size

// 4 s of 1080 x 1920 H.264 at 30 fps with B-frames, a key frame every 2 s; frame n shows n in
// eight columns, the lowest bit leftmost, white for 1.
class NumberedMovie {
public:
    static const std::filesystem::path& path() {
        static NumberedMovie movie;
        return movie.path_;
    }

private:
    NumberedMovie() {
        path_ = folder_.path() / "numbered-1080.mp4";
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
            "\"color=c=black:s=8x1:r=30:d=4,format=gray,"
            "geq=lum='255*mod(floor(N/pow(2\\,X))\\,2)',"
            "scale=1080:1920:flags=neighbor,format=yuv420p\" "
            "-c:v libx264 -preset veryfast -bf 3 -g 60 '" +
            path_.string() + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "movie failed: " << command;
    }
    testing::ScratchFolder folder_;
    std::filesystem::path path_;
};

// The number a painted frame shows.
int numberIn(const QImage& frame) {
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = int((bit + 0.5) * frame.width() / kBits);
        if (qGreen(frame.pixel(x, frame.height() / 2)) > 128) number |= 1 << bit;
    }
    return number;
}

// The movie drawn at `scale` of its size (a quarter: kWidth x kHeight).
std::shared_ptr<PlayerItem> numberedItem(const std::shared_ptr<FrameSink>& sink,
                                         double scale = 0.25) {
    Project project = testing::canvas(1080, 1920);
    const Clip clip = testing::videoClip({{0, 0}, {1080, 1920}}, 0, 4);
    project.timeline.tracks = {testing::track(TrackKind::video, {clip}, true)};
    const auto plan = RenderPlan::make(project, scale, {{clip.id, 1}}, {}, sink);

    auto composition = std::make_shared<Composition>();
    composition->addTrack(CompositionMediaKind::video)
        .insertSource(NumberedMovie::path(), {0, 4 * kMediaTicksPerSecond}, 0);
    auto video = std::make_shared<VideoComposition>();
    video->width = int(1080 * scale);
    video->height = int(1920 * scale);
    video->frameRate = 30;
    video->instructions = {std::make_shared<PLInstruction>(CompositionTimeRange{0, 4},
                                                           std::vector<std::int32_t>{1}, plan)};
    auto item = std::make_shared<PlayerItem>();
    item->composition = composition;
    item->videoComposition = video;
    item->duration = 4;
    return item;
}

TEST(PlayerSeek, TheFramePaintedLastIsTheFrameAskedLast) {
    auto sink = std::make_shared<FrameSink>();
    CompositionPlayer player(Scheduler::main());
    player.replaceCurrentItem(numberedItem(sink));

    // Bursts of seeks (frame numbers) asked without waiting: far apart, back and forth, across
    // the key frame at 60, the same frame twice, then ones that read on or go back a little
    // after a burst whose decoding was cut short; then a drag back and forth across the key
    // frame, one position at a time (frames the player kept show again).
    const std::vector<std::vector<int>> bursts = {
        {117, 59, 105, 12, 81, 118},
        {3, 110, 61, 60, 59},
        {100, 100, 40},
        {95, 20, 101},
        {102},
        {99},
        {1, 119, 58, 62, 7, 66, 30, 89, 44, 90},
        {0},
        {48}, {52}, {57}, {61}, {66}, {71}, {68}, {63}, {59}, {56}, {50}, {45},
        {49}, {58}, {64}, {60}, {53}, {40},
    };
    for (const std::vector<int>& burst : bursts) {
        int completed = 0;
        for (const int frame : burst) player.seek(frame / 30.0, [&] { ++completed; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return completed == int(burst.size()); }))
            << "burst ending at " << burst.back() << ": " << completed << " seeks completed";
        const std::optional<FrameSink::Frame> painted = sink->readFrame();
        ASSERT_TRUE(painted.has_value());
        EXPECT_DOUBLE_EQ(painted->time, burst.back() / 30.0);
        ASSERT_EQ(painted->buffer.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(numberIn(painted->buffer), burst.back()) << "burst ending at " << burst.back();
    }
}

// Playing on a clock moved by hand: once the frame after the one shown was drawn ahead, the
// sink still shows the frame of its time; the next tick shows the next frame, its own number
// at the size asked. A video composition replaced, and a seek, after a frame was drawn ahead
// show their own frame, not the one drawn before them.
TEST(PlayerSeek, EachTickShowsItsOwnFrameWhileTheNextIsDrawnAhead) {
    auto sink = std::make_shared<FrameSink>();
    ManualScheduler clock;
    CompositionPlayer player(clock);
    player.replaceCurrentItem(numberedItem(sink));
    int shown = 0;
    player.setFrameHandler([&] { ++shown; });
    const auto expectShown = [&](int count, int number, QSize size) {
        ASSERT_TRUE(testing::runEventsUntil([&] { return shown == count; })) << number;
        const std::optional<FrameSink::Frame> painted = sink->readFrame();
        ASSERT_TRUE(painted.has_value());
        EXPECT_DOUBLE_EQ(painted->time, number / 30.0);
        ASSERT_EQ(painted->buffer.size(), size) << number;
        EXPECT_EQ(numberIn(painted->buffer), number);
    };
    // Waits until the frame after `number` is drawn ahead; the sink keeps `number`.
    std::int64_t ahead = 0;
    const auto awaitAhead = [&](int number) {
        ASSERT_TRUE(testing::runEventsUntil(
            [&] { return player.stats().framesDrawnAhead > ahead; }))
            << "after " << number;
        ahead = player.stats().framesDrawnAhead;
        EXPECT_DOUBLE_EQ(sink->readFrame()->time, number / 30.0);
    };
    const QSize quarter(kWidth, kHeight);

    player.play();
    expectShown(1, 0, quarter);
    for (int number = 1; number <= 3; ++number) {
        awaitAhead(number - 1);
        clock.advanceSeconds(1.0 / 30);
        expectShown(number + 1, number, quarter);
    }
    awaitAhead(3);
    player.setVideoComposition(numberedItem(sink, 0.125)->videoComposition);
    clock.advanceSeconds(1.0 / 30);
    expectShown(5, 4, quarter / 2);
    awaitAhead(4);
    player.seek(90 / 30.0);
    expectShown(6, 90, quarter / 2);
    awaitAhead(90);
    clock.advanceSeconds(1.0 / 30);
    expectShown(7, 91, quarter / 2);
}

// At the process's end: a player ended while a frame may be drawing puts nothing more in its
// sink once the call returns, whatever is asked of it after, while a second player on the
// same clock goes on showing frames meanwhile.
TEST(PlayerSeek, EndedRenderingDrawsNoMore) {
    auto sink = std::make_shared<FrameSink>();
    auto otherSink = std::make_shared<FrameSink>();
    ManualScheduler clock;
    CompositionPlayer player(clock);
    CompositionPlayer other(clock);
    player.replaceCurrentItem(numberedItem(sink));
    other.replaceCurrentItem(numberedItem(otherSink));
    int shown = 0;
    int otherShown = 0;
    player.setFrameHandler([&] { ++shown; });
    other.setFrameHandler([&] { ++otherShown; });
    player.play();
    other.play();
    ASSERT_TRUE(testing::runEventsUntil([&] { return shown >= 1 && otherShown >= 1; }));
    clock.advanceSeconds(1.0 / 30);
    player.seek(100 / 30.0);
    player.endRendering();
    EXPECT_EQ(player.rate(), 0);
    const auto timeInSink = [&]() -> std::optional<double> {
        const std::optional<FrameSink::Frame> frame = sink->readFrame();
        return frame ? std::optional<double>(frame->time) : std::nullopt;
    };
    const std::optional<double> atEnd = timeInSink();

    bool completed = false;
    player.seek(50 / 30.0, [&] { completed = true; });
    player.play();
    for (int step = 1; step <= 3; ++step) {
        const int before = otherShown;
        clock.advanceSeconds(1.0 / 30);
        ASSERT_TRUE(testing::runEventsUntil([&] { return otherShown > before; }));
    }
    EXPECT_EQ(timeInSink(), atEnd);
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace pelmora
