#include "video/AutoReframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include <QPainter>

#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using AutoReframe::Sample;
using testing::ScratchFolder;

// 2 s of 320 x 180 at 10 fps: a light disc of radius 30 crossing a dark picture from x = 40
// to x = 280 (its centre at 40 + 120 t), at y = 90.
const std::filesystem::path& crossingDisc() {
    static ScratchFolder folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path out = folder.path() / "disc.mp4";
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=320x180:r=10:d=2 "
            "-vf \"geq=lum='if(lt(hypot(X-(40+T*120)\\,Y-90)\\,30)\\,220\\,40)':cb=128:cr=128\" "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
            out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }();
    return file;
}

TEST(AutoReframe, SampleTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double duration, step;
        std::vector<double> times;
    };
    const Case cases[] = {
        {1.2, 0.5, {0, 0.5, 1.0}},
        {3, 0.5, {0, 0.5, 1, 1.5, 2, 2.5}},
        {0.005, 0.5, {0}},
        {1, 0, {}},
        {1, -0.5, {}},
        {1, nan, {}},
        {nan, 0.5, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutoReframe::sampleTimes(c.duration, c.step), c.times)
            << c.duration << " by " << c.step;
    }
}

TEST(AutoReframe, Smoothing) {
    const std::vector<Sample> two{{0, {0.1, 0.2}}, {0.5, {0.9, 0.8}}};
    EXPECT_EQ(AutoReframe::smoothSamples(two, 2), two);
    std::vector<Sample> five;
    for (int i = 0; i < 5; ++i) five.push_back({i * 0.5, {0.1 * i, 1 - 0.2 * i}});
    const std::vector<Sample> smooth = AutoReframe::smoothSamples(five, 2);
    ASSERT_EQ(smooth.size(), 5u);
    EXPECT_EQ(smooth[0].time, 0);
    EXPECT_NEAR(smooth[0].center.x, 0.1, 1e-12);  // (0 + 0.1 + 0.2) / 3
    EXPECT_NEAR(smooth[2].center.x, 0.2, 1e-12);  // all five
    EXPECT_NEAR(smooth[2].center.y, 0.6, 1e-12);
    EXPECT_EQ(smooth[4].time, 2);
    EXPECT_NEAR(smooth[4].center.x, 0.3, 1e-12);
}

TEST(AutoReframe, KeyframesKeepTheCanvasCovered) {
    // A landscape video on a vertical canvas.
    const Size landscape{1920, 1080}, vertical{1080, 1920};
    const auto centreX = [&](double x) {
        const AutoReframe::Framing f =
            AutoReframe::makeKeyframes({{0, {x, 0.5}}}, landscape, vertical, 0.7);
        EXPECT_NEAR(f.covering.width, 3413.333, 1e-3);
        EXPECT_NEAR(f.covering.height, 1920, 1e-9);
        EXPECT_EQ(f.keyframes.size(), 1u);
        EXPECT_EQ(f.keyframes.front().opacity, 0.7);
        EXPECT_EQ(f.keyframes.front().scale, 1);
        EXPECT_EQ(f.keyframes.front().rotation, 0);
        EXPECT_FALSE(f.keyframes.front().curve);
        EXPECT_NEAR(f.keyframes.front().center.y, 960, 1e-9);
        return f.keyframes.front().center.x;
    };
    EXPECT_NEAR(centreX(0.5), 540, 1e-9);
    EXPECT_NEAR(centreX(0.95), 1080 - 3413.333 / 2, 1e-3);  // -626.67: the right edge stays
    EXPECT_NEAR(centreX(0.0), 3413.333 / 2, 1e-3);

    // The canvas's own shape: clamped to the centre, only the first and last keyframes.
    std::vector<Sample> moving;
    for (int i = 0; i < 6; ++i) moving.push_back({i * 0.5, {0.1 * i, 0.5}});
    AutoReframe::Framing same = AutoReframe::makeKeyframes(moving, vertical, vertical, 1);
    ASSERT_EQ(same.keyframes.size(), 2u);
    EXPECT_EQ(same.keyframes[1].time, 2.5);
    EXPECT_EQ(same.keyframes[0].center, (Point{540, 960}));
    EXPECT_NE(same.keyframes[0].id, same.keyframes[1].id);
    // No known video size: the canvas's size.
    EXPECT_EQ(AutoReframe::makeKeyframes(moving, {0, 0}, vertical, 1).covering, vertical);

    // Keyframes at least 1.5 % of the canvas width apart (16.2 points), the last always kept.
    std::vector<Sample> slow;
    // Centres 540, 533.2, 526.3, 505.9 and 502.5 points: the second and third are too close.
    for (const double x : {0.5, 0.502, 0.504, 0.51, 0.511}) slow.push_back({slow.size() * 0.5, {x, 0.5}});
    const AutoReframe::Framing spaced = AutoReframe::makeKeyframes(slow, landscape, vertical, 1);
    std::vector<double> times;
    for (const ClipKeyframe& k : spaced.keyframes) times.push_back(k.time);
    EXPECT_EQ(times, (std::vector<double>{0, 1.5, 2.0}));
}

TEST(AutoReframe, SubjectCentres) {
    QImage disc(320, 180, QImage::Format_ARGB32_Premultiplied);
    disc.fill(QColor(40, 40, 40));
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 200, 180));
        painter.drawEllipse(QPointF(240, 60), 30, 30);
    }
    const std::optional<Point> centre = AutoReframe::subjectCenter(disc);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 0.75, 0.06);
    EXPECT_NEAR(centre->y, 1.0 / 3, 0.08);

    QImage flat(320, 180, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(128, 128, 128));
    EXPECT_FALSE(AutoReframe::subjectCenter(flat));
    EXPECT_FALSE(AutoReframe::subjectCenter(QImage()));
}

TEST(AutoReframe, SamplesFollowTheSubjectAtTheClipsSourceTimes) {
    Clip clip;
    clip.start = 3;
    clip.duration = 2;
    std::vector<Sample> samples = AutoReframe::sampleSubject(crossingDisc(), clip, 0.5);
    ASSERT_EQ(samples.size(), 4u);
    // Smoothed over up to five samples: never back, and well to the right at the end.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].center.x, samples[i - 1].center.x) << i;
    }
    EXPECT_GT(samples.back().center.x, samples.front().center.x + 0.15);
    EXPECT_NEAR(samples[0].center.y, 0.5, 0.08);
    // The disc is on every frame read: the clip has a subject.
    const AutoReframe::Sampling sampling = AutoReframe::sampleSubjectFrames(crossingDisc(), clip, 0.5);
    EXPECT_EQ(sampling.samples, samples);
    EXPECT_EQ(sampling.read, 4u);
    EXPECT_EQ(sampling.found, 4u);
    EXPECT_TRUE(sampling.subjectFound());

    // Two samples are not smoothed: the disc's own places, at the ramped source times.
    Clip ramped;
    ramped.duration = 1;
    ramped.speedRamp = SpeedRamp{{{0, 1.6}, {1, 1.6}}, std::nullopt};
    samples = AutoReframe::sampleSubject(crossingDisc(), ramped, 0.5);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].center.x, 40.0 / 320, 0.05);
    EXPECT_NEAR(samples[1].center.x, (40 + 120 * 0.8) / 320, 0.05);  // source 0.8 s, not 0.5

    // Nothing readable: no samples at all.
    static ScratchFolder folder;
    const std::filesystem::path text = folder.write("not-a-movie.mp4", "hello");
    EXPECT_TRUE(AutoReframe::sampleSubject(text, clip, 0.5).empty());
    // A step that is not above 0 samples nothing instead of looping for ever.
    EXPECT_TRUE(AutoReframe::sampleSubject(crossingDisc(), clip, 0).empty());
}

}  // namespace
}  // namespace pelmora
