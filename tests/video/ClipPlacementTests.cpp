#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageRenderer.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

Project squareCanvas(std::optional<bool> motionBlur = std::nullopt, int fps = 30) {
    CanvasFormat format;
    format.id = "square";
    format.name = "Square";
    format.size = {100, 100};
    Project project = Project::create(format);
    project.timeline.motionBlur = motionBlur;
    project.timeline.fps = fps;
    return project;
}

// A 4 x 3 picture, different in every pixel, with an opaque red top-left corner.
Image asymmetric() {
    QImage image(4, 3, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, QColor(x * 60, y * 100, 30, 255));
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    return Image::fromBitmap(image);
}

Image whiteBox(double w, double h) {
    return Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, w, h));
}

Clip clipAt(Rect frame, double start = 0, double duration = 4) {
    Clip clip;
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// Keyframes that move the layer's centre from `from` to `to` over `seconds`, linearly.
void moveLinearly(Clip& clip, Point from, Point to, double seconds) {
    ClipKeyframe a{Uuid::random(), 0, from, 1, 0, 1, Curve::linear()};
    ClipKeyframe b{Uuid::random(), seconds, to, 1, 0, 1, Curve::linear()};
    clip.keyframes = std::vector<ClipKeyframe>{a, b};
}

cv::Mat placementRender(const Image& image, const PixelRect& rect) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, rect, out));
    return out;
}

TEST(ClipPlacementTest, FadesShapeTheOpacity) {
    const auto plan = RenderPlan::make(squareCanvas(false), 1);
    Clip clip = clipAt({{10, 10}, {4, 3}}, 1, 4);
    clip.layer.opacity = 0.8;
    clip.fadeIn = 0.5;
    clip.fadeOut = 1;
    const double half = Curve::bezier(0.4, 0, 0.2, 1).evaluate(0.5);
    struct Case {
        double t, want;
    };
    for (const Case c : {Case{1, 0}, Case{1.25, 0.8 * half}, Case{0.5, 0}, Case{3, 0.8},
                         Case{4.5, 0.8 * half}, Case{5.5, 0}}) {
        EXPECT_NEAR(plan->compositeLayer(asymmetric(), 0, clip, c.t).opacity, c.want, 1e-9) << c.t;
    }
    clip.layer.opacity = NAN;  // from a damaged file
    EXPECT_EQ(plan->compositeLayer(asymmetric(), 0, clip, 3).opacity, 0);
}

TEST(ClipPlacementTest, MotionBlurSamplesFollowTheTravel) {
    const Image source = whiteBox(8, 8);
    struct Case {
        double travel;
        int samples;
    };
    // fps 30: the shutter is 1/60 s, so a speed of 60 x travel points per second.
    for (const Case c : {Case{4, 1}, Case{30, 12}, Case{40, 16}, Case{100, 16}, Case{0, 1}}) {
        const auto plan = RenderPlan::make(squareCanvas(), 1);
        Clip clip = clipAt({{0, 0}, {8, 8}});
        moveLinearly(clip, {10, 50}, {10 + 60 * c.travel * 4, 50}, 4);
        EXPECT_EQ(plan->motionBlurSamples(clip, source, 0, 2, 1), c.samples) << c.travel;
    }
    Clip moving = clipAt({{0, 0}, {8, 8}});
    moveLinearly(moving, {10, 50}, {10 + 60 * 30 * 4, 50}, 4);
    // Motion blur off, or an invisible clip: nothing is measured.
    EXPECT_EQ(RenderPlan::make(squareCanvas(false), 1)->motionBlurSamples(moving, source, 0, 2, 1),
              0);
    EXPECT_EQ(RenderPlan::make(squareCanvas(), 1)->motionBlurSamples(moving, source, 0, 2, 0.001),
              0);
    // A still clip is placed once.
    EXPECT_EQ(RenderPlan::make(squareCanvas(true), 1)
                  ->motionBlurSamples(clipAt({{0, 0}, {8, 8}}), source, 0, 2, 1),
              1);

    // The blurred picture is the average of its samples: about as much alpha as one placement
    // (the bicubic placements' ringing differs a little), spread over the travel.
    const auto blurOn = RenderPlan::make(squareCanvas(), 1);
    const auto blurOff = RenderPlan::make(squareCanvas(false), 1);
    const Image blurred = blurOn->compositeLayer(source, 0, moving, 2).image;
    const Image sharp = blurOff->compositeLayer(source, 0, moving, 2).image;
    EXPECT_GT(blurred.extent().width, sharp.extent().width + 25);
    const PixelRect all = *coveringPixels(blurred.extent().insetBy(2));
    EXPECT_NEAR(cv::sum(placementRender(blurred, all))[3], cv::sum(placementRender(sharp, all))[3],
                64 * 0.02);
}

TEST(ClipPlacementTest, AClipThatTurnsIsBlurredSampleBySample) {
    const auto plan = RenderPlan::make(squareCanvas(), 1);
    const Image source = whiteBox(40, 4);
    Clip clip = clipAt({{30, 48}, {40, 4}});
    ClipKeyframe a{Uuid::random(), 0, {50, 50}, 1, 0, 1, Curve::linear()};
    ClipKeyframe b{Uuid::random(), 1, {50, 50}, 1, 3600, 1, Curve::linear()};
    clip.keyframes = std::vector<ClipKeyframe>{a, b};  // 60 degrees per shutter
    EXPECT_EQ(plan->motionBlurSamples(clip, source, 0, 0.5, 1), 8);
    const Image blurred = plan->compositeLayer(source, 0, clip, 0.5).image;
    const cv::Mat pixels = placementRender(blurred, {0, 0, 100, 100});
    EXPECT_NEAR(cv::sum(pixels)[3], 160, 160 * 0.03);       // the bar's area, spread like a fan
    EXPECT_NEAR(pixels.at<cv::Vec4f>(50, 50)[3], 1, 1e-2);  // the pivot is always covered
    EXPECT_LT(pixels.at<cv::Vec4f>(50, 68)[3], 0.5f);       // the ends are smeared
}

TEST(ClipPlacementTest, KenBurnsZoomsOverTheClip) {
    const auto plan = RenderPlan::make(squareCanvas(), 1);
    Clip clip = clipAt({{10, 10}, {40, 30}}, 0, 4);
    clip.kenBurns = true;
    EXPECT_NEAR(plan->clipPose(clip, 0, false).extra.a, 1, 1e-9);
    EXPECT_NEAR(plan->clipPose(clip, 2, false).extra.a, 1.06, 1e-6);  // the curve is symmetric
    EXPECT_NEAR(plan->clipPose(clip, 4, false).extra.d, 1.12, 1e-9);
}

TEST(ClipPlacementTest, PlacesTheLayerOnTheFrame) {
    const Image source = asymmetric();
    // The layer's centre lands at (k midX, k (Hc - midY)), whatever the extent's origin.
    const auto half = RenderPlan::make(squareCanvas(false), 0.5);
    Clip clip = clipAt({{10, 20}, {40, 30}});
    const Image padded = whiteBox(12, 8).transformed(Affine::translation(-3, -2));
    const std::optional<Affine> m =
        half->placement(half->clipPose(clip, 0, false), padded.extent());
    ASSERT_TRUE(m);
    double x, y;
    m->apply(3, 2, x, y);  // the extent's centre
    EXPECT_NEAR(x, 0.5 * 30, 1e-9);
    EXPECT_NEAR(y, 0.5 * (100 - 35), 1e-9);

    // 90 degrees turns clockwise on screen: the top-left corner goes to the top right.
    const auto plan = RenderPlan::make(squareCanvas(false), 1);
    Clip turned = clipAt({{48, 48.5}, {4, 3}});
    turned.layer.rotation = 90;
    const auto corners = plan->placedCorners(plan->clipPose(turned, 0, false), source, 0);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_NEAR(corners[2].x, 51.5, 1e-9);  // (minX, maxY): the top-left corner
    EXPECT_NEAR(corners[2].y, 52, 1e-9);
    EXPECT_NEAR(corners[1].x, 48.5, 1e-9);  // (maxX, minY): the bottom-right corner
    EXPECT_NEAR(corners[1].y, 48, 1e-9);

    // flipX with flipY is a turn by 180 degrees.
    Clip flipped = clipAt({{48, 48}, {4, 3}});
    flipped.layer.flipX = flipped.layer.flipY = true;
    Clip half_turn = clipAt({{48, 48}, {4, 3}});
    half_turn.layer.rotation = 180;
    const PixelRect box{46, 48, 8, 6};
    const cv::Mat a = placementRender(plan->compositeLayer(source, 0, flipped, 0).image, box);
    const cv::Mat b = placementRender(plan->compositeLayer(source, 0, half_turn, 0).image, box);
    EXPECT_LT(cv::norm(a, b, cv::NORM_INF), 1e-4);
    // The red top-left corner is now at the bottom right (output row 4 of 6, column 5 of 8).
    const cv::Vec4f red = a.at<cv::Vec4f>(4, 5);
    EXPECT_NEAR(red[0], 1, 1e-3);
    EXPECT_NEAR(red[1], 0, 1e-3);

    // A placement that is not a number draws nothing.
    Clip broken = clipAt({{NAN, 10}, {4, 3}});
    EXPECT_TRUE(plan->compositeLayer(source, 0, broken, 0).image.isEmpty());
}

// The number of separate copies along the row y = 50.
int copiesAlongRow(const Image& image) {
    const cv::Mat row = placementRender(image, {0, 50, 400, 1});
    int copies = 0;
    bool inside = false;
    for (int x = 0; x < row.cols; ++x) {
        const bool on = row.at<cv::Vec4f>(0, x)[3] > 0.01f;
        if (on && !inside) ++copies;
        inside = on;
    }
    return copies;
}

TEST(ClipPlacementTest, EchoesTrailTheMovingPicture) {
    const auto plan = RenderPlan::make(squareCanvas(false), 1);
    const Image source = whiteBox(2, 2);
    Clip clip = clipAt({{0, 0}, {2, 2}}, 0, 4);
    moveLinearly(clip, {20, 50}, {420, 50}, 4);  // 100 points per second
    clip.echo = Echo{20, 0.1, 0.9};
    const PlacedLayer late = plan->compositeLayer(source, 0, clip, 3);
    EXPECT_EQ(copiesAlongRow(late.image), 1 + 12);  // at most 12 echoes
    EXPECT_EQ(copiesAlongRow(plan->compositeLayer(source, 0, clip, 0.15).image), 1 + 1);

    // The first echo, 10 px behind, at the decay's opacity.
    const cv::Mat row = placementRender(late.image, {0, 50, 400, 1});
    EXPECT_NEAR(row.at<cv::Vec4f>(0, 20 + 300 - 10)[3], 0.9, 0.02);

    // A still clip has no copies at all.
    Clip still = clipAt({{49, 49}, {2, 2}});
    still.echo = Echo{5, 0.1, 0.9};
    const ClipPose pose = plan->clipPose(still, 1, false);
    const Image placed = plan->compositeLayer(source, 0, still, 1).image;
    EXPECT_EQ(plan->addEchoes(placed, still, 1, false, source, pose, source).node(), placed.node());
    EXPECT_EQ(copiesAlongRow(placed), 1);

    // A decay that is not a number draws no copies.
    clip.echo = Echo{3, 0.1, NAN};
    EXPECT_EQ(copiesAlongRow(plan->compositeLayer(source, 0, clip, 3).image), 1);
}

}  // namespace
}  // namespace pelmora
