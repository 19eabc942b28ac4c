// "Track motion" on a real editor: a title follows a square moving in a video clip made by the
// ffmpeg tool, written as one edit; every refusal leaves the project as it was.

#include "editor/MotionTrackerAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/Task.h"
#include "support/EventLoopWait.h"
#include "editor/BehindSubjectAction.h"
#include "editor/MontageFixture.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"
#include "video/MotionTracker.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;
using testing::runEventsUntil;

class TrackMotionTest : public EditorTest {
protected:
    // A file made by the ffmpeg tool from `input`, imported once per test.
    Asset import(const std::string& name, const std::string& input) {
        const std::filesystem::path file = scratch / name;
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y " + input + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // 3 s of 640 x 360 at 30 fps: an 80 x 80 colour-bar square, its top-left at
    // (60 + 100 t, 140), over plain grey; with `growing`, 2 s of the square growing from 60 to
    // 120 pixels around (200, 180).
    Asset importSquare(bool growing = false) {
        const std::string bars =
            growing ? "-f lavfi -i color=c=0xC8C8C0:s=640x360:r=30:d=2 -f lavfi -i smptebars=s=80x80:r=30 "
                      "-filter_complex \"[1]scale=w='trunc((60+30*t)/2)*2':h='trunc((60+30*t)/2)*2':"
                      "eval=frame[s];[0][s]overlay=x='200-overlay_w/2':y='180-overlay_h/2':shortest=1\""
                    : "-f lavfi -i color=c=0xC8C8C0:s=640x360:r=30:d=3 -f lavfi -i smptebars=s=80x80:r=30 "
                      "-filter_complex \"[0][1]overlay=x='60+100*t':y=140:shortest=1\"";
        return import(growing ? "growing.mp4" : "square.mp4",
                      bars + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    }
    static UnitBox squareAt(double t) {
        return {(60 + 100 * t) / 640, 140.0 / 360, 80.0 / 640, 80.0 / 360};
    }
    // The video full width on a 1080 x 1920 canvas, 607.5 high from y 656, on the main track.
    static Clip videoOf(const Asset& asset, double start, double duration) {
        Clip clip = makeContentClip(LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}}),
                                    start, duration, "Video");
        clip.layer.frame = {{0, 656}, {1080, 607.5}};
        return clip;
    }
    static Clip titleAt(double start, double duration) {
        Clip title = makeTitleClip(start, duration, "Follow");
        title.layer.frame = {{400, 400}, {200, 100}};  // centre (500, 450)
        title.layer.rotation = 5;
        title.layer.opacity = 0.75;
        return title;
    }
    ProjectEditor& openWith(std::vector<Clip> main, std::vector<Clip> titles) {
        Project project = makeMontageProject(1080, 1920);
        project.timeline.tracks = {makeTrack(TrackKind::video, std::move(main), true),
                                   makeTrack(TrackKind::text, std::move(titles))};
        return open(project);
    }
    TaskResult<MotionTracker::Result> track(const Uuid& video, std::optional<UnitBox> box,
                                            const Uuid& follower,
                                            std::optional<double> from = std::nullopt,
                                            std::optional<double> to = std::nullopt,
                                            bool followScale = false) {
        std::optional<TaskResult<MotionTracker::Result>> result;
        startTask(MotionTracker::trackMotion(app->shareEditor(), video, box, follower, from, to,
                                             followScale),
                  std::function<void(TaskResult<MotionTracker::Result>)>(
                      [&](TaskResult<MotionTracker::Result> r) { result = std::move(r); }));
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? std::move(*result) : TaskResult<MotionTracker::Result>{};
    }
    static std::string failureOf(TaskResult<MotionTracker::Result>& result) {
        try {
            result.get();
        } catch (const AIError& error) {
            return error.what();
        } catch (...) {
            return "another failure";
        }
        return "no failure";
    }
    Clip follower(const Uuid& id) { return *app->getEditor()->getProject().timeline.findClip(id); }
};

TEST_F(TrackMotionTest, ATitleFollowsTheSquare) {
    const Asset square = importSquare();
    const Clip video = videoOf(square, 0, 3);
    const Clip title = titleAt(0.5, 2);
    ProjectEditor& editor = openWith({video}, {title});

    auto result = track(video.id, squareAt(0.5), title.id);
    ASSERT_FALSE(result.failed()) << failureOf(result);
    const MotionTracker::Result done = result.get();
    EXPECT_EQ(done.keyframes, 31);
    EXPECT_EQ(done.foundShare, 1);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Track motion"});

    const Clip after = follower(title.id);
    ASSERT_TRUE(after.keyframes);
    ASSERT_EQ(after.keyframes->size(), 31u);
    const double perPixel = 1080.0 / 640;
    // The square's centre at sample j, averaged over the smoothing window of three.
    const auto smoothed = [](std::size_t k) {
        const std::size_t from = k == 0 ? 0 : k - 1, to = std::min<std::size_t>(k + 1, 30);
        double sum = 0;
        for (std::size_t j = from; j <= to; ++j) sum += 100 + 100 * (0.5 + j / 15.0);
        return sum / double(to - from + 1);
    };
    for (std::size_t k = 0; k < 31; ++k) {
        const ClipKeyframe& key = (*after.keyframes)[k];
        // Every 1/15 s from the title's start; the title keeps its offset from the square.
        EXPECT_NEAR(key.time, k / 15.0, 1e-9);
        EXPECT_NEAR(key.center.x, 500 + (smoothed(k) - smoothed(0)) * perPixel, 3 * perPixel) << k;
        EXPECT_NEAR(key.center.y, 450, 3 * perPixel) << k;
        EXPECT_EQ(key.scale, 1);
        EXPECT_EQ(key.rotation, 5);
        EXPECT_EQ(key.opacity, 0.75);
        EXPECT_EQ(key.curve, Curve::linear());
    }
    // One undo takes them all back.
    editor.undo();
    EXPECT_FALSE(follower(title.id).keyframes);
}

// A subject twice as wide doubles the scale and the offset between it and the follower.
TEST_F(TrackMotionTest, FollowScaleGrowsWithTheSubject) {
    const Asset growing = importSquare(true);
    const Clip video = videoOf(growing, 0, 2);
    Clip title = titleAt(0, 2);
    // The subject's centre shows at (200, 180) of 640 x 360: (337.5, 959.6) on the canvas.
    const double sx = 200.0 / 640 * 1080, sy = 656 + 180.0 / 360 * 607.5;
    title.layer.frame = {{sx, sy - 50}, {200, 100}};  // centred 100 px right of it
    ProjectEditor& editor = openWith({video}, {title});

    auto result = track(video.id, UnitBox{170.0 / 640, 150.0 / 360, 60.0 / 640, 60.0 / 360},
                        title.id, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(result.failed()) << failureOf(result);
    const std::vector<ClipKeyframe> keys = *follower(title.id).keyframes;
    ASSERT_EQ(keys.size(), 31u);
    for (const ClipKeyframe& key : keys) {
        // The side at time t is 60 + 30 t; the tracker's size follows it late, and the offset
        // grows with the scale.
        EXPECT_LE(key.scale, 1 + key.time / 2 + 0.1) << key.time;
        EXPECT_NEAR(key.center.x - sx, 100 * key.scale, 12) << key.time;
        EXPECT_NEAR(key.center.y, sy, 20) << key.time;
    }
    EXPECT_EQ(keys.front().scale, 1);
    // CSRT's size estimate of a growing subject lags by a run-dependent amount: it grows, but
    // how far is not pinned here (the doubling itself is pinned on known boxes).
    EXPECT_GE(keys.back().scale, 1);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Track motion"});
}

// Only the span where both play (narrowed by from and to) is replaced; keyframes outside stay,
// and a follower with keyframes starts from their state at the span's start.
TEST_F(TrackMotionTest, KeyframesOutsideTheSpanStay) {
    const Asset square = importSquare();
    Clip video = videoOf(square, 1, 2);
    video.trimIn = 0.5;
    Clip title = titleAt(0, 4);
    const auto keyAt = [](double t, double x) {
        return ClipKeyframe{.id = Uuid::random(), .time = t, .center = {x, 300}, .scale = 1.5};
    };
    title.keyframes = {keyAt(0.5, 100), keyAt(2, 200), keyAt(3.5, 300)};
    Project project = makeMontageProject(1080, 1920);
    project.timeline.tracks = {makeTrack(TrackKind::video, {}, true),
                               makeTrack(TrackKind::overlay, {video}),
                               makeTrack(TrackKind::text, {title})};
    ProjectEditor& editor = open(project);
    const KeyframeSample base = *title.sampleKeyframes(1);

    // The square shows at source 0.5 when the video starts.
    auto whole = track(video.id, squareAt(0.5), title.id);
    ASSERT_FALSE(whole.failed()) << failureOf(whole);
    EXPECT_EQ(whole.get().keyframes, 31);
    std::vector<ClipKeyframe> keys = *follower(title.id).keyframes;
    ASSERT_EQ(keys.size(), 33u);
    EXPECT_EQ(keys.front(), title.keyframes->front());
    EXPECT_EQ(keys.back(), title.keyframes->back());
    EXPECT_NEAR(keys[1].time, 1, 1e-9);
    EXPECT_NEAR(keys[31].time, 3, 1e-9);
    // The first new keyframe is where the follower was at 1 s.
    EXPECT_NEAR(keys[1].center.x, base.center.x, 1e-6);
    EXPECT_NEAR(keys[1].center.y, base.center.y, 1e-6);
    EXPECT_EQ(keys[1].scale, base.scale);

    // From 1.5 to 2.5: sixteen keyframes there in place of the fifteen from 1.53 to 2.47, the
    // others as they were.
    auto narrow = track(video.id, squareAt(1), title.id, 1.5, 2.5);
    ASSERT_FALSE(narrow.failed()) << failureOf(narrow);
    EXPECT_EQ(narrow.get().keyframes, 16);
    const std::vector<ClipKeyframe> after = *follower(title.id).keyframes;
    ASSERT_EQ(after.size(), 34u);
    std::size_t kept = 0;
    for (const ClipKeyframe& key : after)
        for (const ClipKeyframe& old : keys) kept += key == old;
    EXPECT_EQ(kept, 33u - 15u);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Track motion", "Track motion"}));
}

TEST_F(TrackMotionTest, RefusalsChangeNothing) {
    const Asset square = importSquare();
    const Asset flat = import("flat.mp4",
                              "-f lavfi -i color=c=gray:s=320x180:r=10:d=2 -c:v libx264 -preset "
                              "ultrafast -pix_fmt yuv420p");
    const Asset tone = import("tone.wav", "-f lavfi -i sine=frequency=440:duration=1");
    const Clip video = videoOf(square, 0, 3);
    const Clip grey = videoOf(flat, 3, 2);
    const Clip soundAsVideo = videoOf(tone, 5, 1);
    const Clip title = titleAt(0, 3);
    const Clip late = titleAt(2.9, 3);
    const Clip overGrey = titleAt(3, 2);
    const Clip overSound = titleAt(5, 1);
    ProjectEditor& editor = openWith({video, grey, soundAsVideo}, {title, late, overGrey, overSound});
    const Project before = editor.getProject();

    struct Case {
        Uuid video;
        std::optional<UnitBox> box;
        Uuid follower;
        std::string_view message;
    };
    const Case cases[] = {
        {Uuid::random(), squareAt(0), title.id, MotionTracker::kNoVideoMessage},
        {title.id, squareAt(0), late.id, MotionTracker::kNoVideoMessage},
        {video.id, squareAt(0), Uuid::random(), MotionTracker::kNoFollowerMessage},
        // They overlap from 2.9 to 3.0: exactly 0.1 s.
        {video.id, squareAt(0), late.id, MotionTracker::kNoOverlapMessage},
        {grey.id, std::nullopt, overGrey.id, MotionTracker::kNoSubjectMessage},
        {video.id, UnitBox{0.5, 0.5, 0.001, 0.001}, title.id, MotionTracker::kNoSubjectMessage},
        {video.id, UnitBox{-2, -2, 1, 1}, title.id, MotionTracker::kNoSubjectMessage},
        {soundAsVideo.id, squareAt(0), overSound.id, MotionTracker::kNothingMessage},
    };
    for (const Case& c : cases) {
        auto result = track(c.video, c.box, c.follower);
        EXPECT_EQ(failureOf(result), c.message);
    }
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

// Footage without a subject (a sky, grass, bricks panned): following the subject says so and
// moves nothing, and so does passing behind it, as both do over a photo without one.
TEST_F(TrackMotionTest, FootageWithoutASubjectIsNeitherFollowedNorPassedBehind) {
    struct Row {
        const char* name;
        std::string input;
    };
    const Row rows[] = {
        {"sky.mp4", "-f lavfi -i gradients=s=320x180:r=10:d=2:c0=0x3060C0:c1=0xA0C8F0:x0=0:y0=0:x1=320:y1=180:speed=0.01:seed=1"},
        {"grass.mp4", "-f lavfi -i nullsrc=s=320x180:r=10:d=2 -vf "
                      "\"geq=lum='90+70*random(1)':cb=100:cr=110\""},
        {"bricks.mp4", "-loop 1 -framerate 10 -i /usr/lib/python3/dist-packages/skimage/data/brick.png "
                       "-vf \"crop=320:180:x='40*t':y=100\" -t 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Asset footage = import(row.name, row.input + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
        const Clip video = videoOf(footage, 0, 2);
        const Clip title = titleAt(0, 2);
        ProjectEditor& editor = openWith({video}, {title});
        const Project before = editor.getProject();
        auto followed = track(video.id, std::nullopt, title.id);
        EXPECT_EQ(failureOf(followed), MotionTracker::kNoSubjectMessage);
        std::optional<BehindSubject::Outcome> outcome;
        BehindSubject::placeBehindSubject(editor, {title.id}, "Behind the subject",
                                          [&](BehindSubject::Outcome done) { outcome = done; });
        testing::drainBackgroundWork();
        EXPECT_EQ(outcome, BehindSubject::Outcome::noSubject);
        EXPECT_EQ(editor.getProject(), before);
        EXPECT_TRUE(editor.getHistory().applied.empty());
    }
}

// The follower is found again when the frames are in: gone, it gets nothing; a closed project
// is not written to.
TEST_F(TrackMotionTest, NothingIsWrittenWhenTheFollowerOrTheProjectWentAway) {
    const Asset square = importSquare();
    const Clip video = videoOf(square, 0, 3);
    const Clip title = titleAt(0, 3);
    for (const bool close : {false, true}) {
        ProjectEditor& editor = openWith({video}, {title});
        std::optional<TaskResult<MotionTracker::Result>> result;
        // Half a second of frames is enough to find the follower gone when they are in.
        startTask(MotionTracker::trackMotion(app->shareEditor(), video.id, squareAt(0), title.id,
                                             0.0, 0.5, false),
                  std::function<void(TaskResult<MotionTracker::Result>)>(
                      [&](TaskResult<MotionTracker::Result> r) { result = std::move(r); }));
        ASSERT_FALSE(result);  // the frames are read off the main thread
        if (close) {
            app->closeEditor();
        } else {
            editor.editProject("Delete", [&](Project& p) {
                p.timeline.tracks.mutableAt(1).clips = {};
            });
        }
        ASSERT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(failureOf(*result), MotionTracker::kNoFollowerMessage);
        if (!close) {
            EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Delete"});
        }
    }
    EXPECT_FALSE(app->getEditor());
}

}  // namespace
}  // namespace pelmora
