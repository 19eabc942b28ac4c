#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageRenderer.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

// 20 x 10 with a 2 px clear margin (padding 2): the frame R is (2, 2, 16, 6). Each column of
// the frame has its own grey, so moves are visible.
Image framed() {
    cv::Mat m(10, 20, CV_32FC4, cv::Scalar::all(0));
    for (int r = 2; r < 8; ++r) {
        for (int c = 2; c < 18; ++c) {
            const float v = float(c) / 20;
            m.at<cv::Vec4f>(r, c) = {v, v, v, 1};
        }
    }
    return Image::fromPixels(m);
}

cv::Mat effectRender(const Image& image, const PixelRect& rect) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, rect, out));
    return out;
}

cv::Vec4f at(const Image& image, std::int64_t x, std::int64_t y) {
    return effectRender(image, {x, y, 1, 1}).at<cv::Vec4f>(0, 0);
}

TEST(ClipEffectsTest, IdentityAndThresholdsLeaveTheSourceAlone) {
    const Image source = framed();
    MotionState m;
    EXPECT_EQ(RenderPlan::applyMotionEffects(m, source, 2).node(), source.node());
    m.iris = 1;
    m.blur = 0.5;
    m.pixel = 1.5;
    m.zoomBlur = 0.5;
    m.glitch = 0.01;
    m.shatter = 0.001;
    EXPECT_EQ(RenderPlan::applyMotionEffects(m, source, 2).node(), source.node());
    m.blur = 0.51;
    EXPECT_NE(RenderPlan::applyMotionEffects(m, source, 2).node(), source.node());
    EXPECT_TRUE(RenderPlan::applyMotionEffects(MotionState{}, Image(), 2).isEmpty());
}

TEST(ClipEffectsTest, InsetsCutTheFrameFromItsEdges) {
    const Image source = framed();
    MotionState m;
    m.inset = {0.6, 0.6, 0, 0};
    EXPECT_TRUE(RenderPlan::applyMotionEffects(m, source, 2).isEmpty());
    m.inset = {0.25, 0, 0, 0.5};  // a quarter from the left, half from the bottom
    EXPECT_EQ(RenderPlan::applyMotionEffects(m, source, 2).extent(),
              ImageRect::make(2 + 4, 2 + 3, 12, 3));
    m.inset = {2, 0, 0, 0};  // capped at 1: nothing left
    EXPECT_TRUE(RenderPlan::applyMotionEffects(m, source, 2).isEmpty());
    m.inset = {NAN, 0.5, 0, 0};  // a damaged number counts as no cut
    EXPECT_EQ(RenderPlan::applyMotionEffects(m, source, 2).extent(), ImageRect::make(2, 2, 8, 6));

    // The inner offset slides the picture inside its frame.
    MotionState slide;
    slide.inner = {3, 0};
    const Image slid = RenderPlan::applyMotionEffects(slide, source, 2);
    EXPECT_EQ(slid.extent(), ImageRect::make(3, 2, 15, 6));  // the margin cut away
    EXPECT_NEAR(at(slid, 10, 4)[0], 7.0f / 20, 1e-6);
}

TEST(ClipEffectsTest, IrisClosesToADotAtTheCentre) {
    const Image source = Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 21, 21));
    MotionState m;
    m.iris = 0;
    const Image closed = RenderPlan::applyMotionEffects(m, source, 0);
    EXPECT_GT(at(closed, 10, 10)[3], 0.3f);  // the centre pixel, half a pixel of radius
    EXPECT_EQ(at(closed, 12, 10)[3], 0);
    EXPECT_EQ(at(closed, 0, 0)[3], 0);
    m.iris = 0.5;  // radius a quarter of the diagonal
    const Image half = RenderPlan::applyMotionEffects(m, source, 0);
    EXPECT_NEAR(at(half, 10, 10)[3], 1, 1e-6);
    EXPECT_EQ(at(half, 0, 0)[3], 0);
}

TEST(ClipEffectsTest, BlurMosaicAndZoomBlurStayInTheFrame) {
    const Image source = framed();
    MotionState m;
    m.blur = 3;
    EXPECT_EQ(RenderPlan::applyMotionEffects(m, source, 2).extent(), source.extent());
    m = {};
    m.pixel = 4;
    const Image mosaic = RenderPlan::applyMotionEffects(m, source, 2);
    EXPECT_EQ(mosaic.extent(), source.extent());
    // Cells of 4 about the frame's centre (10, 5): columns 6...9 share one colour.
    EXPECT_EQ(at(mosaic, 6, 5), at(mosaic, 9, 5));
    EXPECT_NE(at(mosaic, 9, 5), at(mosaic, 10, 5));
    m = {};
    m.zoomBlur = 3;
    EXPECT_EQ(RenderPlan::applyMotionEffects(m, source, 2).extent(),
              ImageRect::make(-3, -3, 26, 16));
}

TEST(ClipEffectsTest, GlitchSplitsRedAndBlueApart) {
    // One white column at x = 8 in an opaque black frame.
    cv::Mat pixels(10, 20, CV_32FC4, cv::Scalar(0, 0, 0, 1));
    pixels.col(8).setTo(cv::Scalar(1, 1, 1, 1));
    const Image source = Image::fromPixels(pixels);
    MotionState m;
    m.glitch = 1;
    m.glitchOffset = 3;
    const Image split = RenderPlan::applyMotionEffects(m, source, 0);
    const cv::Vec4f right = at(split, 11, 5), middle = at(split, 8, 5), left = at(split, 5, 5);
    EXPECT_NEAR(right[0], 1, 1e-6);  // red moved by +3
    EXPECT_NEAR(right[2], 0, 1e-6);
    EXPECT_NEAR(middle[1], 1, 1e-6);  // green stays
    EXPECT_NEAR(middle[0], 0, 1e-6);
    EXPECT_NEAR(left[2], 1, 1e-6);  // blue moved by -3
    EXPECT_NEAR(left[0], 0, 1e-6);

    const Image channels = isolateChannels(source, 0, 1, 0.5);
    const cv::Vec4f c = at(channels, 8, 5);
    EXPECT_NEAR(c[0], 0, 1e-6);
    EXPECT_NEAR(c[1], 1, 1e-6);
    EXPECT_NEAR(c[2], 0.5, 1e-6);
    EXPECT_NEAR(c[3], 1, 1e-6);
}

TEST(ClipEffectsTest, ShatterAndTurn) {
    const Image source = framed();
    MotionState m;
    m.shatter = 1;
    EXPECT_TRUE(RenderPlan::applyMotionEffects(m, source, 2).isEmpty());
    // Half way the pieces are in flight: the picture is no longer where it was.
    m.shatter = 0.5;
    const Image broken = RenderPlan::applyMotionEffects(m, source, 2);
    ASSERT_FALSE(broken.isEmpty());
    const PixelRect whole{0, 0, 20, 10};
    EXPECT_GT(cv::norm(effectRender(broken, whole), effectRender(source, whole), cv::NORM_L1), 1.0);

    const ImageRect frame = ImageRect::make(2, 2, 16, 6);
    EXPECT_TRUE(turnImage(source, frame, M_PI / 2).isEmpty());  // clamped to 1.55: edge-on
    const Image sliver = turnImage(source, frame, 1.5);
    ASSERT_FALSE(sliver.isEmpty());
    EXPECT_LT(sliver.extent().width, 3);  // of 20
    EXPECT_GT(sliver.extent().width, 0.5);
    // Turning away on the right: the right side shrinks towards the centre line.
    const Image turned = turnImage(source, frame, 0.5);
    EXPECT_LT(turned.extent().maxX() - 10, 10 - turned.extent().x);
    EXPECT_GT(turned.extent().height, 10);  // the near side grows
    m = {};
    m.turnY = -1.56;
    EXPECT_TRUE(RenderPlan::applyMotionEffects(m, source, 2).isEmpty());
}

// --- The picture stays where its frame is ------------------------------------------------------

Project effectsCanvas() {
    CanvasFormat format;
    format.id = "square";
    format.name = "Square";
    format.size = {100, 100};
    Project project = Project::create(format);
    project.timeline.motionBlur = false;
    return project;
}

TEST(ClipEffectsTest, AWipeUncoversFromItsEdge) {
    const auto plan = RenderPlan::make(effectsCanvas(), 1);
    Clip clip;
    clip.layer.frame = {{40, 40}, {16, 6}};
    clip.duration = 4;
    const Image source = framed();
    const ClipPose pose = plan->clipPose(clip, 1, false);
    MotionState wipe;
    wipe.inset = {0.5, 0, 0, 0};
    const Image whole = source.transformed(*plan->placement(pose, source.extent()));
    const Image uncovered = RenderPlan::applyMotionEffects(wipe, source, 2)
                                .transformed(*plan->placement(pose, source.extent()));
    // The right half is where it was in the whole picture; the left half is gone.
    const PixelRect right{48, 54, 8, 6};
    EXPECT_LT(cv::norm(effectRender(whole, right), effectRender(uncovered, right), cv::NORM_INF),
              1e-5);
    EXPECT_EQ(cv::sum(effectRender(uncovered, {40, 54, 8, 6}))[3], 0);
}

TEST(ClipEffectsTest, AShadowedTitleWithInsetsLandsTheSameAtEveryScale) {
    // A 40 x 10 point title with a 5 point shadow margin, drawn at each scale.
    Clip clip;
    clip.layer.frame = {{20, 30}, {40, 10}};
    clip.duration = 4;
    clip.motionIn = MotionPreset::none;
    std::optional<ImageRect> atOne;
    for (const double k : {1.0, 0.5, 2.0}) {
        const auto plan = RenderPlan::make(effectsCanvas(), k);
        const Image title =
            Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 50 * k, 20 * k));
        MotionState m;
        m.inset = {0.25, 0, 0, 0};
        const ClipPose pose = plan->clipPose(clip, 1, false);
        const Image placed = RenderPlan::applyMotionEffects(m, title, 5 * k)
                                 .transformed(*plan->placement(pose, title.extent()));
        const ImageRect e = placed.extent();
        if (!atOne) atOne = e;
        EXPECT_NEAR(e.x, k * atOne->x, 1e-9) << k;
        EXPECT_NEAR(e.y, k * atOne->y, 1e-9) << k;
        EXPECT_NEAR(e.width, k * atOne->width, 1e-9) << k;
        EXPECT_NEAR(e.height, k * atOne->height, 1e-9) << k;
    }
    // The kept part starts a quarter into the title's frame: 20 + 10 points.
    EXPECT_NEAR(atOne->x, 30, 1e-9);
    EXPECT_NEAR(atOne->width, 30, 1e-9);
}

}  // namespace
}  // namespace pelmora
