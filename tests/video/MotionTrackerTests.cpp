// The motion tracker's steps on movies made by the ffmpeg tool: sampling, smoothing, reading the
// nearest frames once, and a box followed through a square moving over a plain background.

#include "video/MotionTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using MotionTracker::Point;
using testing::MediaFixtures;
using testing::ScratchFolder;

// Movies of a 80 x 80 colour-bar square over a plain grey 640 x 360 picture at 30 fps:
// - "square.mp4": 3 s, the square's top-left at (60 + 100 t, 140);
// - "growing.mp4": 2 s, its side 60 + 30 t around the centre (200, 180);
// - "square-turned.mp4": "square.mp4" with a quarter turn in its display matrix.
const std::filesystem::path& squareMovie(const std::string& name) {
    static ScratchFolder folder;
    static std::map<std::string, std::filesystem::path> made;
    if (auto found = made.find(name); found != made.end()) return found->second;
    const std::filesystem::path out = folder.path() / name;
    const std::string head = "timeout 60 ffmpeg -nostdin -v error -y ";
    const std::string encode = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + out.string() + "'";
    std::string command;
    if (name == "square.mp4") {
        command = head +
                  "-f lavfi -i color=c=0xC8C8C0:s=640x360:r=30:d=3 -f lavfi -i smptebars=s=80x80:r=30 "
                  "-filter_complex \"[0][1]overlay=x='60+100*t':y=140:shortest=1\"" + encode;
    } else if (name == "growing.mp4") {
        command = head +
                  "-f lavfi -i color=c=0xC8C8C0:s=640x360:r=30:d=2 -f lavfi -i smptebars=s=80x80:r=30 "
                  "-filter_complex \"[1]scale=w='trunc((60+30*t)/2)*2':h='trunc((60+30*t)/2)*2':"
                  "eval=frame[s];[0][s]overlay=x='200-overlay_w/2':y='180-overlay_h/2':"
                  "shortest=1\"" + encode;
    } else if (name == "bricks.mp4") {
        // A wall of bricks drifting by: no subject.
        command = head + "-loop 1 -framerate 10 -i /usr/lib/python3/dist-packages/skimage/data/brick.png "
                         "-vf \"crop=320:180:x='40*t':y=100,format=yuv420p\" -t 2" + encode;
    } else if (name == "square-turned.mp4") {
        command = head + "-i '" + squareMovie("square.mp4").string() +
                  "' -c copy -metadata:s:v:0 rotate=90 '" + out.string() + "'";
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return made.emplace(name, out).first->second;
}

UnitBox squareAt(double t) {
    return {(60 + 100 * t) / 640, 140.0 / 360, 80.0 / 640, 80.0 / 360};
}

Clip videoClip(double duration) {
    Clip clip;
    clip.duration = duration;
    return clip;
}

TEST(MotionTracker, StrideTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double from, to, perSecond;
        std::vector<double> times;
    };
    const Case cases[] = {
        {0, 1, 4, {0, 0.25, 0.5, 0.75, 1}},
        {0.5, 1.5, 2, {0.5, 1, 1.5}},
        {2, 1, 15, {2}},  // the end is never before the start
        {1, 1, 15, {1}},
        {0, 1, 0, {}},
        {0, 1, -15, {}},
        {nan, 1, 15, {}},
        {0, nan, 15, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MotionTracker::strideTimes(c.from, c.to, c.perSecond), c.times)
            << c.from << " to " << c.to << " at " << c.perSecond;
    // Fifteen a second: ten seconds give 151 times, each k / 15 from the start within rounding.
    const std::vector<double> times = MotionTracker::strideTimes(0.2, 10.2, 15);
    ASSERT_EQ(times.size(), 151u);
    for (std::size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], 0.2 + k / 15.0, 1e-12);
}

TEST(MotionTracker, SmoothBoxes) {
    const std::vector<Point> two{{0, {0.1, 0.1, 0.2, 0.2}, 1}, {0.1, {0.5, 0.5, 0.2, 0.2}, 0}};
    EXPECT_EQ(MotionTracker::smoothBoxes(two), two);
    // Centres 0.2, 0.5, 1.1 and sizes 0.2, 0.4, 0.6: the ends average two, the middle three.
    const std::vector<Point> three{{0, {0.1, 0.1, 0.2, 0.2}, 1},
                                   {0.1, {0.3, 0.3, 0.4, 0.4}, 0.5f},
                                   {0.2, {0.8, 0.8, 0.6, 0.6}, 0}};
    const std::vector<Point> smooth = MotionTracker::smoothBoxes(three);
    ASSERT_EQ(smooth.size(), 3u);
    const double centres[] = {0.35, 0.6, 0.8}, sizes[] = {0.3, 0.4, 0.5};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(smooth[i].time, three[i].time);
        EXPECT_EQ(smooth[i].confidence, three[i].confidence);
        EXPECT_NEAR(smooth[i].box.midX(), centres[i], 1e-12) << i;
        EXPECT_NEAR(smooth[i].box.midY(), centres[i], 1e-12) << i;
        EXPECT_NEAR(smooth[i].box.width, sizes[i], 1e-12) << i;
        EXPECT_NEAR(smooth[i].box.height, sizes[i], 1e-12) << i;
    }
}

TEST(MotionTracker, FitBoxClampsOrRefuses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        UnitBox box;
        std::optional<UnitBox> fitted;  // in a 640 x 360 frame
    };
    const Case cases[] = {
        {{0.25, 0.25, 0.5, 0.5}, UnitBox{0.25, 0.25, 0.5, 0.5}},
        {{-0.5, 0.5, 1, 1}, UnitBox{0, 0.5, 0.5, 0.5}},
        {{0.75, 0.5, -0.5, -0.25}, UnitBox{0.25, 0.25, 0.5, 0.25}},
        {{0.5, 0.5, 0, 0.5}, std::nullopt},
        {{0.5, 0.5, 3.0 / 640, 0.5}, std::nullopt},   // three pixels wide
        {{0.5, 0.5, 4.0 / 640, 0.5}, UnitBox{0.5, 0.5, 4.0 / 640, 0.5}},
        {{1.5, 0.2, 0.5, 0.5}, std::nullopt},
        {{nan, 0.2, 0.5, 0.5}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<UnitBox> fitted = MotionTracker::fitBox(c.box, 640, 360);
        ASSERT_EQ(fitted.has_value(), c.fitted.has_value()) << c.box.x << " " << c.box.width;
        if (!fitted) continue;
        EXPECT_NEAR(fitted->x, c.fitted->x, 1e-12);
        EXPECT_NEAR(fitted->y, c.fitted->y, 1e-12);
        EXPECT_NEAR(fitted->width, c.fitted->width, 1e-12);
        EXPECT_NEAR(fitted->height, c.fitted->height, 1e-12);
    }
}

// Frame n of "indexed.mp4" (10 fps, 2 s) is at n / 10 s.
TEST(MotionTracker, ReadFramesGivesTheNearestFrameOnce) {
    const std::filesystem::path& movie = MediaFixtures::get("indexed.mp4");
    const auto frameIndex = [](const cv::Mat& frame) {
        return testing::indexedFrame(frame.at<cv::Vec3b>(frame.rows / 2, frame.cols / 2)[1]);
    };
    struct Case {
        std::vector<double> times;
        std::vector<int> frames;  // -1: none
    };
    const Case cases[] = {
        // 0.05 lies as near to frame 0 as to frame 1: the earlier wins. 2.39 is within 0.5 s of
        // the last frame (1.9), 2.42 is not.
        {{0, 0.04, 0.05, 0.06, 1.0, 1.0, 1.96, 2.39, 2.42}, {0, 0, 0, 1, 10, 10, 19, 19, -1}},
        // Read from just before the first time on.
        {{1.52, 1.53, 1.8}, {15, 15, 18}},
    };
    for (const Case& c : cases) {
        std::vector<int> frames;
        std::vector<std::size_t> order;
        ASSERT_TRUE(MotionTracker::readFrames(movie, c.times, [&](std::size_t i, const cv::Mat* f) {
            order.push_back(i);
            frames.push_back(f ? frameIndex(*f) : -1);
            if (f) {
                EXPECT_EQ(f->type(), CV_8UC3);
                EXPECT_EQ(f->cols, 64);  // never enlarged
            }
        }));
        EXPECT_EQ(frames, c.frames);
        std::vector<std::size_t> expected(c.times.size());
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        EXPECT_EQ(order, expected);
    }
    EXPECT_FALSE(MotionTracker::readFrames(movie, {}, [](std::size_t, const cv::Mat*) {}));
    EXPECT_FALSE(MotionTracker::readFrames(MediaFixtures::get("tone.wav"), {0},
                                           [](std::size_t, const cv::Mat*) {}));
}

// A full-size phone movie is read at 640 pixels on its longer side, upright.
TEST(MotionTracker, FullSizeFramesAreReadSmall) {
    const std::filesystem::path& movie = MediaFixtures::get("portrait-1080.mp4");
    int given = 0;
    ASSERT_TRUE(MotionTracker::readFrames(movie, MotionTracker::strideTimes(0.5, 1.5, 15),
                                          [&](std::size_t, const cv::Mat* frame) {
                                              ASSERT_TRUE(frame);
                                              EXPECT_EQ(frame->cols, 360);
                                              EXPECT_EQ(frame->rows, 640);
                                              ++given;
                                          }));
    EXPECT_EQ(given, 16);
    // And tracked: a box on the chart is followed through every sample.
    const std::vector<Point> points = MotionTracker::trackBox(
        videoClip(2), movie, {0.3, 0.3, 0.3, 0.2}, 0, 1.9, MotionTracker::kSamplesPerSecond);
    EXPECT_EQ(points.size(), 29u);
}

TEST(MotionTracker, FollowsAMovingSquare) {
    const std::filesystem::path& movie = squareMovie("square.mp4");
    const std::vector<Point> points = MotionTracker::trackBox(
        videoClip(3), movie, squareAt(0.5), 0.5, 2.5, MotionTracker::kSamplesPerSecond);
    ASSERT_EQ(points.size(), 31u);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double t = 0.5 + k / 15.0;
        EXPECT_NEAR(points[k].time, t, 1e-9);
        EXPECT_GT(points[k].confidence, MotionTracker::kLeastConfidence) << k;
        // Within three pixels of the picture, of the true centres averaged as the smoothing
        // does (two at the ends).
        const std::size_t from = k == 0 ? 0 : k - 1, to = std::min<std::size_t>(k + 1, 30);
        double mean = 0;
        for (std::size_t j = from; j <= to; ++j) mean += 100 + 100 * (0.5 + j / 15.0);
        mean /= double(to - from + 1);
        EXPECT_NEAR(points[k].box.midX() * 640, mean, 3) << k;
        EXPECT_NEAR(points[k].box.midY() * 360, 180, 3) << k;
        EXPECT_NEAR(points[k].box.width * 640, 80, 6) << k;
    }
    EXPECT_EQ(points.front().confidence, 1);
}

TEST(MotionTracker, FollowsThroughASpeedRamp) {
    const std::filesystem::path& movie = squareMovie("square.mp4");
    Clip clip = videoClip(2);
    clip.trimIn = 0.2;
    clip.speedRamp = SpeedRamp{{{0, 0.5}, {1, 1.5}}};
    const std::vector<Point> points = MotionTracker::trackBox(
        clip, movie, squareAt(0.2), 0, 1.9, MotionTracker::kSamplesPerSecond);
    ASSERT_EQ(points.size(), 29u);
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Samples step by 1/15 s of the timeline; the frames are where the ramp plays them.
        EXPECT_NEAR(points[k].time, k / 15.0, 1e-9);
        const double source = MotionTracker::sourceTimeAt(clip, points[k].time);
        EXPECT_NEAR(points[k].box.midX() * 640, 100 + 100 * source, 4) << k;
    }
    EXPECT_NEAR(MotionTracker::sourceTimeAt(clip, 2), 0.2 + 2 * clip.speedRamp->integrateSpeed(1),
                1e-12);
    EXPECT_NEAR(MotionTracker::sourceTimeAt(clip, 5), MotionTracker::sourceTimeAt(clip, 2), 1e-12);
}

// Turned footage is tracked as it shows: the square's sideways run becomes a vertical one.
TEST(MotionTracker, TracksTurnedFootageUpright) {
    const std::filesystem::path& movie = squareMovie("square-turned.mp4");
    // Shown as the ffmpeg tool shows it, 360 x 640: the square's top-left at (140, 500 - 100 t),
    // rising.
    const UnitBox start{140.0 / 360, (500 - 100 * 0.5) / 640, 80.0 / 360, 80.0 / 640};
    const std::vector<Point> points = MotionTracker::trackBox(
        videoClip(3), movie, start, 0.5, 2.5, MotionTracker::kSamplesPerSecond);
    ASSERT_EQ(points.size(), 31u);
    for (const Point& point : points) {
        EXPECT_GT(point.confidence, MotionTracker::kLeastConfidence) << point.time;
        EXPECT_NEAR(point.box.midX() * 360, 180, 4) << point.time;
    }
    EXPECT_NEAR((points.front().box.midY() - points.back().box.midY()) * 640, 200 - 100.0 / 15, 6);
}

// Past the movie's end there is no frame: those samples keep the last box, lost.
TEST(MotionTracker, MissingFramesKeepTheLastBox) {
    const std::filesystem::path& movie = squareMovie("square.mp4");
    const std::vector<Point> points = MotionTracker::trackBox(
        videoClip(4.5), movie, squareAt(2), 2, 4.4, MotionTracker::kSamplesPerSecond);
    ASSERT_EQ(points.size(), 37u);
    std::size_t lost = 0;
    for (const Point& point : points) {
        // The last frame is at 2.967 s; a sample more than 0.5 s later has none.
        const bool framed = point.time <= 2.9667 + 0.5;
        if (!framed) {
            ++lost;
            EXPECT_EQ(point.confidence, 0) << point.time;
            EXPECT_NEAR(point.box.midX(), points.back().box.midX(), 1e-9) << point.time;
        } else {
            EXPECT_GT(point.confidence, 0) << point.time;
        }
    }
    EXPECT_EQ(lost, 14u);
    EXPECT_NEAR(points.back().box.midX() * 640, 100 + 100 * 2.9667, 4);
}

TEST(MotionTracker, ADegenerateBoxIsRefused) {
    const std::filesystem::path& movie = squareMovie("square.mp4");
    for (const UnitBox& box : {UnitBox{0.5, 0.5, 0.001, 0.2}, UnitBox{2, 2, 0.5, 0.5},
                               UnitBox{0.5, 0.5, 0, 0}}) {
        try {
            MotionTracker::trackBox(videoClip(3), movie, box, 0, 1, 15);
            ADD_FAILURE() << "tracked " << box.x << " " << box.width;
        } catch (const AIError& error) {
            EXPECT_EQ(std::string(error.what()), MotionTracker::kNoSubjectMessage);
        }
    }
    // Partly outside: clamped to the picture, then followed.
    const std::vector<Point> points =
        MotionTracker::trackBox(videoClip(3), movie, {-0.1, 140.0 / 360, 0.25, 80.0 / 360}, 0, 1, 15);
    ASSERT_EQ(points.size(), 16u);
    EXPECT_GE(points.front().box.x, 0);
    EXPECT_TRUE(MotionTracker::trackBox(videoClip(3), movie, squareAt(0), 1, 0.9, 0).empty());
}

TEST(MotionTracker, FindsTheSalientSubject) {
    const std::optional<UnitBox> subject = MotionTracker::findSubject(squareMovie("square.mp4"), 1);
    ASSERT_TRUE(subject);
    // Its centre lies on the square, whose top-left is at (160, 140) then.
    EXPECT_GT(subject->midX() * 640, 160);
    EXPECT_LT(subject->midX() * 640, 240);
    EXPECT_GT(subject->midY() * 360, 140);
    EXPECT_LT(subject->midY() * 360, 220);
    EXPECT_FALSE(MotionTracker::findSubject(MediaFixtures::get("tone.wav"), 0));

    // Over a span: the square is on most frames looked at, so it is followed from its first box.
    const std::optional<MotionTracker::FoundSubject> followed =
        MotionTracker::findFootageSubject(videoClip(3), squareMovie("square.mp4"), 0.5, 2.5);
    ASSERT_TRUE(followed);
    EXPECT_NEAR(followed->box.midX() * 640, 60 + 100 * 0.5 + 40, 20);
    // Footage without a subject, or without frames, has none to follow.
    EXPECT_FALSE(MotionTracker::findFootageSubject(videoClip(2), squareMovie("bricks.mp4"), 0, 1.9));
    EXPECT_FALSE(
        MotionTracker::findFootageSubject(videoClip(1), MediaFixtures::get("tone.wav"), 0, 0.9));
}

TEST(MotionTracker, FollowKeyframesKeepTheOffset) {
    // The video shows in a 1000 x 500 frame at (100, 50); the follower starts 1 s before it.
    const Rect frame{{100, 50}, {1000, 500}};
    const KeyframeSample base{.center = {650, 250}, .scale = 0.8, .rotation = 10, .opacity = 0.5};
    const std::vector<Point> points{{0, {0.4, 0.4, 0.2, 0.2}, 1},
                                    {0.5, {0.5, 0.4, 0.2, 0.2}, 0.9f},
                                    {1, {0.3, 0.2, 0.4, 0.4}, 0}};
    // The subject's centre at the start is (600, 300): the follower sits 50 right, 50 above.
    struct Case {
        bool followScale;
        std::vector<Point> centres;  // as points of the canvas, with k in the scale
        std::vector<double> scales;
    };
    const Case cases[] = {
        {false, {}, {0.8, 0.8, 0.8}},
        {true, {}, {0.8, 0.8, 1.6}},
    };
    for (const Case& c : cases) {
        const std::vector<ClipKeyframe> keys =
            MotionTracker::makeFollowKeyframes(points, frame, base, 1, c.followScale);
        ASSERT_EQ(keys.size(), 3u);
        const double k2 = c.followScale ? 2 : 1;
        const ::pelmora::Point expected[] = {
            {650, 250}, {750, 250}, {100 + 500 + 50 * k2, 50 + 200 - 50 * k2}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(keys[i].time, points[i].time + 1, 1e-12);
            EXPECT_NEAR(keys[i].center.x, expected[i].x, 1e-9) << i;
            EXPECT_NEAR(keys[i].center.y, expected[i].y, 1e-9) << i;
            EXPECT_NEAR(keys[i].scale, c.scales[i], 1e-12) << i;
            EXPECT_EQ(keys[i].rotation, 10);
            EXPECT_EQ(keys[i].opacity, 0.5);
            EXPECT_EQ(keys[i].curve, Curve::linear());
        }
        EXPECT_NE(keys[0].id, keys[1].id);
    }
    EXPECT_TRUE(MotionTracker::makeFollowKeyframes({}, frame, base, 0, true).empty());
}

TEST(MotionTracker, MergeReplacesOnlyTheSpan) {
    const auto key = [](double t) {
        ClipKeyframe k;
        k.id = Uuid::random();
        k.time = t;
        return k;
    };
    const std::vector<ClipKeyframe> current{key(0.5), key(0.9995), key(1.5), key(3.0005), key(3.5)};
    const std::vector<ClipKeyframe> added{key(2), key(1), key(3)};
    const std::vector<ClipKeyframe> merged = MotionTracker::mergeKeyframes(current, added, 1, 3);
    std::vector<double> times;
    for (const ClipKeyframe& k : merged) times.push_back(k.time);
    // Within 0.001 s of the span's ends counts as inside.
    EXPECT_EQ(times, (std::vector<double>{0.5, 1, 2, 3, 3.5}));
    // Equal times keep the order they came in: the old one first.
    const std::vector<ClipKeyframe> kept = MotionTracker::mergeKeyframes({key(0.5)}, {key(0.5)}, 1, 2);
    ASSERT_EQ(kept.size(), 2u);
}

}  // namespace
}  // namespace pelmora
