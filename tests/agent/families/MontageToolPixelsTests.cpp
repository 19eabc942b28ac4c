// What the montage tools' edits look like: frames of the montage rendered through the still
// path and probed (a placed overlay, echo copies trailing a moving clip, a speed ramp's source
// frames, a gradient shot).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include <QImage>

#include "agent/families/MotionToolFixture.h"
#include "support/MediaFixtures.h"
#include "video/CompositionStills.h"

namespace pelmora::testing {
namespace {

class MontageToolPixels : public MotionToolTest {
protected:
    // The frame at `time`, at most `side` pixels on its longer side.
    QImage frameAt(double time, double side = 480) {
        const std::optional<QImage> frame =
            CompositionBuilder::renderStill(editor().getProject(), time, side);
        EXPECT_TRUE(frame);
        return frame ? *frame : QImage();
    }
    static Clip square(RGBA color, Point centre, double side, double start, double duration) {
        Clip clip = makeContentClip(LayerContent::color(Fill::color(color)), start, duration, "Square");
        clip.layer.frame = {{centre.x - side / 2, centre.y - side / 2}, {side, side}};
        return clip;
    }
    // A montage on the canvas whose only visual clip lies on an overlay track over black,
    // without motion blur.
    void openOverlay(const Clip& clip, Size canvas = {1080, 1920}) {
        Project project = makeMontageProject(canvas.width, canvas.height);
        project.timeline.motionBlur = false;
        project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {clip}));
        open(std::move(project));
    }
};

TEST_F(MontageToolPixels, APlacedOverlayShowsAtItsNewCentreAndNotAtItsOld) {
    const Clip red = square({1, 0, 0, 1}, {540, 960}, 200, 0, 2);
    openOverlay(red);
    EXPECT_TRUE(near(probe(frameAt(1), 135, 240), {255, 0, 0, 255}));
    call("transform_clip", {{"clip_id", red.id.toString()}, {"x", 0.25}, {"y", 0.75}, {"width", 0.1}});
    const QImage frame = frameAt(1);
    // Centre (270, 1440) at a quarter scale; 108 units wide now.
    EXPECT_TRUE(near(probe(frame, 67, 360), {255, 0, 0, 255}));
    EXPECT_TRUE(near(probe(frame, 135, 240), {0, 0, 0, 255}));
    EXPECT_TRUE(near(probe(frame, 67 + 20, 360), {0, 0, 0, 255}));
}

TEST_F(MontageToolPixels, EchoCopiesTrailAMovingClipFainterInTheOrderOfTheirDecay) {
    Clip white = square({1, 1, 1, 1}, {100, 960}, 60, 0, 1);
    ClipKeyframe from, to;
    from.id = Uuid::random();
    from.center = {100, 960};
    from.curve = Curve::linear();
    to.id = Uuid::random();
    to.time = 1;
    to.center = {1000, 960};
    white.keyframes = std::vector<ClipKeyframe>{from, to};
    openOverlay(white);
    call("echo", {{"clip_id", white.id.toString()}, {"count", 3}, {"delay", 0.1}, {"decay", 0.5}});

    const QImage frame = frameAt(0.8, 1920);  // scale 1
    // The clip at 820; its copies where it was 0.1, 0.2 and 0.3 s before.
    std::vector<int> levels;
    for (double x : {820.0, 730.0, 640.0, 550.0}) levels.push_back(probe(frame, int(x), 960).r);
    EXPECT_NEAR(levels[0], 255, 2);
    EXPECT_NEAR(levels[1], 128, 6);
    EXPECT_NEAR(levels[2], 64, 6);
    EXPECT_NEAR(levels[3], 32, 6);
    // Nothing ahead of the clip, nothing between the copies.
    EXPECT_LE(probe(frame, 910, 960).r, 2);
    EXPECT_LE(probe(frame, 685, 960).r, 2);
    // Removed, the copies go.
    call("echo", {{"clip_id", white.id.toString()}, {"count", 0}});
    EXPECT_LE(probe(frameAt(0.8, 1920), 730, 960).r, 2);
}

TEST_F(MontageToolPixels, ARampedVideoShowsTheSourceFrameItsIntegralPredicts) {
    // 2 s at 10 frames a second; frame n is a grey telling n.
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    Clip video = makeContentClip(LayerContent::video(MediaContent{assets[0].id}), 0, 1, "Indexed");
    video.layer.frame = {{0, 0}, {640, 480}};
    Project project = makeMontageProject(640, 480);
    project.timeline.tracks.mutableAt(0).clips = {video};
    open(std::move(project));
    ASSERT_EQ(call("speed_ramp", {{"clip_id", video.id.toString()},
                                  {"points", {{{"at", 0}, {"speed", 0.4}}, {{"at", 1}, {"speed", 3}}}}})
                  .text.rfind("Ramped: ", 0),
              0u);
    const Clip ramped = *timeline().findClip(video.id);
    ASSERT_TRUE(ramped.speedRamp);

    // Times whose source lands well inside a frame; the still path grabs the first frame at or
    // after the source time.
    int probed = 0, offConstant = 0;
    for (double t = 0.05; t < 0.97; t += 0.01) {
        const double source = ramped.computeSourceTime(t) * 10;
        const double fraction = source - std::floor(source);
        if (fraction < 0.15 || fraction > 0.4) continue;
        const int expected = int(std::ceil(source));
        const int shown = indexedFrame(probe(frameAt(t), 320, 240).r);
        EXPECT_EQ(shown, expected) << "at " << t;
        if (expected != int(std::ceil(t * 10)) && expected != int(std::floor(t * 10))) ++offConstant;
        if (++probed == 6) break;
        t += 0.12;  // spread the probes over the clip
    }
    EXPECT_GE(probed, 4);
    EXPECT_GE(offConstant, 2) << "the ramp, not a constant speed, decides the frame";
}

TEST_F(MontageToolPixels, AGradientShotReadsItsTopColourAtTheTopAndItsBottomColourAtTheBottom) {
    openMontage();
    callJSON("beat_sequence", {{"beats", {0.0, 1.0}},
                               {"shots", {{{"gradient", {"#FF0000", "#0000FF"}}, {"beats", 1}}}}});
    const QImage frame = frameAt(0.5);
    const Rgba8 top = probe(frame, 135, 2);
    const Rgba8 bottom = probe(frame, 135, 477);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.b, 15);
    EXPECT_GT(bottom.b, 240);
    EXPECT_LT(bottom.r, 15);
}

}  // namespace
}  // namespace pelmora::testing
