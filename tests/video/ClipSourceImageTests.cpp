#include <gtest/gtest.h>

#include "motion/MotionState.h"
#include "video/MontageFixtures.h"

namespace pelmora {
namespace {

using testing::canvas;
using testing::colorClip;
using testing::near;
using testing::noFrames;
using testing::probe;
using testing::renderFrame;
using testing::Rgba8;

// 4 x 3, red top-left corner, the rest grey.
QImage asymmetricFrame() {
    QImage frame(4, 3, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(90, 90, 90));
    frame.setPixelColor(0, 0, QColor(255, 0, 0));
    return frame;
}

TEST(ClipSourceImageTest, VideoClipsDrawTheirTracksFrame) {
    Project project = canvas(40, 40);
    const Clip clip = testing::videoClip({{0, 0}, {4, 3}});
    const SourceFrameProvider frames = [](std::int32_t track) -> std::optional<Image> {
        if (track != 5) return std::nullopt;
        return Image::fromBitmap(asymmetricFrame());
    };
    // Not in clipTracks, or a track without a frame: nothing.
    EXPECT_FALSE(RenderPlan::make(project, 1)->clipSourceImage(clip, 1, frames));
    EXPECT_FALSE(RenderPlan::make(project, 1, {{clip.id, 6}})->clipSourceImage(clip, 1, frames));
    // A bad frame counts as none.
    const SourceFrameProvider bad = [](std::int32_t) -> std::optional<Image> {
        return Image::constant({1, 0, 0, 1});
    };
    EXPECT_FALSE(RenderPlan::make(project, 1, {{clip.id, 5}})->clipSourceImage(clip, 1, bad));
    // Without video nothing is drawn even with a track.
    EXPECT_FALSE(
        RenderPlan::make(project, 1, {{clip.id, 5}})->clipSourceImageWithoutVideo(clip, 1));

    const auto plan = RenderPlan::make(project, 1, {{clip.id, 5}});
    const std::optional<ClipSource> source = plan->clipSourceImage(clip, 1, frames);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->padding, 0);
    EXPECT_TRUE(near(probe(renderFrame(source->image, 4, 3), 0, 0), {255, 0, 0, 255}));

    // The checks' variant hands the final render to the caller.
    int calls = 0;
    const VideoLayerRender own = [&calls](const Layer&, const Image& frame) {
        ++calls;
        return LayerPicture{frame, 2};
    };
    const std::optional<ClipSource> checked = plan->clipSourceImage(clip, 1, frames, own);
    ASSERT_TRUE(checked);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(checked->padding, 2);
}

TEST(ClipSourceImageTest, RotatedFramesComeOutUprightAtTheOrigin) {
    // Where the stored top-left pixel shows, for each orientation.
    struct Case {
        ImageOrientation orientation;
        int x, y;  // from the top-left of the upright picture
    };
    const Image frame = Image::fromBitmap(asymmetricFrame());
    for (const Case c :
         {Case{ImageOrientation::up, 0, 0}, Case{ImageOrientation::upMirrored, 3, 0},
          Case{ImageOrientation::down, 3, 2}, Case{ImageOrientation::downMirrored, 0, 2},
          Case{ImageOrientation::leftMirrored, 0, 0}, Case{ImageOrientation::right, 2, 0},
          Case{ImageOrientation::rightMirrored, 2, 3}, Case{ImageOrientation::left, 0, 3}}) {
        const Image upright = orientedImage(frame, c.orientation);
        const bool quarter = int(c.orientation) >= 5;
        const int w = quarter ? 3 : 4, h = quarter ? 4 : 3;
        ASSERT_EQ(upright.extent(), ImageRect::make(0, 0, w, h)) << int(c.orientation);
        EXPECT_TRUE(near(probe(renderFrame(upright, w, h), c.x, c.y), {255, 0, 0, 255}))
            << int(c.orientation);
    }

    // Through the compositor's path: a portrait clip of a frame recorded turned right.
    Project project = canvas(40, 40);
    const Clip clip = testing::videoClip({{0, 0}, {3, 4}});
    const auto plan =
        RenderPlan::make(project, 1, {{clip.id, 1}}, {{clip.id, ImageOrientation::right}});
    const std::optional<ClipSource> source = plan->clipSourceImage(
        clip, 0, [&frame](std::int32_t) { return std::optional<Image>(frame); });
    ASSERT_TRUE(source);
    EXPECT_EQ(source->image.extent(), ImageRect::make(0, 0, 3, 4));
    EXPECT_TRUE(near(probe(renderFrame(source->image, 3, 4), 2, 0), {255, 0, 0, 255}));
}

TEST(ClipSourceImageTest, LetterEntrancesDrawSamplesThenTheCacheServesTheText) {
    Project project = canvas(400, 200, 30, std::nullopt);
    Clip clip;
    TextContent text;
    text.text = "Hello";
    text.style.size = 40;
    clip.layer.content = LayerContent::text(text);
    clip.layer.frame = {{20, 20}, {300, 80}};
    clip.start = 0;
    clip.duration = 4;
    clip.motionIn = MotionPreset::letters;
    clip.motionInDuration = 1;
    const auto plan = RenderPlan::make(project, 1);

    // Motion blur unset: the shutter is on, five samples; off: one.
    EXPECT_NEAR(plan->shutter(), 0.5 / 30, 1e-12);
    EXPECT_EQ(MotionState::makeBlurSamples(clip, 0.5, plan->shutter())->size(), 5u);
    EXPECT_EQ(MotionState::makeBlurSamples(clip, 0.5, 0)->size(), 1u);

    LayerRasterizer& rasterizer = LayerRasterizer::shared();
    const std::size_t before = rasterizer.renderCount();
    const std::optional<ClipSource> during = plan->clipSourceImage(clip, 0.5, noFrames());
    ASSERT_TRUE(during);
    EXPECT_EQ(rasterizer.renderCount(), before);  // drawn anew, past the cache
    // The glyphs' room: round(s x size x 1.4) pixels on each side.
    EXPECT_EQ(during->image.extent().width, 300 + 2 * 56);

    ASSERT_TRUE(plan->clipSourceImage(clip, 2, noFrames()));
    ASSERT_TRUE(plan->clipSourceImage(clip, 2.5, noFrames()));
    EXPECT_EQ(rasterizer.renderCount(), before + 1);  // once, then from the cache

    // fps 0 counts as 1: a shutter of half a second.
    Project still = canvas(40, 40, 0, true);
    EXPECT_EQ(RenderPlan::make(still, 1)->shutter(), 0.5);
}

TEST(ClipSourceImageTest, PaddingsAreInOutputPixels) {
    Project project = canvas(200, 200);
    Clip clip = colorClip({1, 0, 0, 1}, {{0, 0}, {40, 40}});
    clip.layer.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 6, 3, 3};
    std::optional<double> points;
    for (const double scale : {1.0, 0.5, 0.3}) {
        const auto plan = RenderPlan::make(project, scale);
        const std::optional<ClipSource> source = plan->clipSourceImage(clip, 0, noFrames());
        ASSERT_TRUE(source);
        if (!points) points = source->padding;
        EXPECT_NEAR(source->padding, *points * scale, 1e-9) << scale;
        // The picture is the frame at the scale plus the padding on each side (a scale off
        // the quarter octaves is rescaled from the next one up).
        EXPECT_NEAR(source->image.extent().width, 40 * scale + 2 * source->padding, 0.02 * 40)
            << scale;
    }

    // Blocks draw nothing until their renderer is installed; its padding is in points too.
    Clip block = clip;
    block.layer.content = LayerContent{LayerContent::Block{BlockContent{}}};
    EXPECT_FALSE(RenderPlan::make(project, 0.5)->clipSourceImage(block, 0, noFrames()));
    double seenTau = -1, seenDuration = -1;
    const testing::SeamsScope blocks([&](RenderSeams& seams) {
        seams.blockClip = [&](const BlockContent&, const Layer&, double tau, double duration,
                              double, const RenderScope&) {
            seenTau = tau;
            seenDuration = duration;
            return std::optional<LayerPicture>(LayerPicture{
                Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 28, 28)), 4});
        };
    });
    block.start = 1;
    const std::optional<ClipSource> drawn =
        RenderPlan::make(project, 0.5)->clipSourceImage(block, 1.25, noFrames());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->padding, 2);
    EXPECT_EQ(seenTau, 0.25);
    EXPECT_EQ(seenDuration, 4);

    // Particles keep their own margin, in pixels already.
    Clip confetti = clip;
    confetti.layer.effects = {};
    confetti.layer.content = LayerContent::shape(ShapeContent(ShapeKind::confetti));
    const std::optional<ClipSource> particles =
        RenderPlan::make(project, 0.5)->clipSourceImage(confetti, 0.3, noFrames());
    ASSERT_TRUE(particles);
    EXPECT_EQ(particles->padding, 5);  // round(max(20, 20) / 4)

    // Audio draws nothing.
    Clip sound = clip;
    sound.layer.content = LayerContent::audio(MediaContent{Uuid::random()});
    EXPECT_FALSE(RenderPlan::make(project, 1)->clipSourceImage(sound, 0, noFrames()));
}

TEST(ClipSourceImageTest, GrainyLayersAreKeptForOneStepOfTheirGrain) {
    Project project = canvas(40, 40);
    Clip clip = colorClip({0.5, 0.5, 0.5, 1}, {{0, 0}, {40, 40}});
    clip.layer.adjustments.grain = 1;
    project.timeline.tracks = {testing::track(TrackKind::overlay, {clip})};
    const auto plan = RenderPlan::make(project, 1);
    LayerRasterizer& rasterizer = LayerRasterizer::shared();

    const std::size_t before = rasterizer.renderCount();
    const QImage a = renderFrame(plan->composeFrame(1.0, std::nullopt, noFrames()), 40, 40);
    const QImage b = renderFrame(plan->composeFrame(1.02, std::nullopt, noFrames()), 40, 40);
    EXPECT_EQ(rasterizer.renderCount(), before + 1);  // floor(24 t) is 24 for both
    EXPECT_EQ(a, b);
    const QImage c = renderFrame(plan->composeFrame(1.05, std::nullopt, noFrames()), 40, 40);
    EXPECT_EQ(rasterizer.renderCount(), before + 2);
    EXPECT_NE(a, c);  // the grain moved

    // A layer without grain stays cached whatever the time.
    Clip plain = colorClip({0.5, 0.5, 0.5, 1}, {{0, 0}, {40, 40}});
    project.timeline.tracks = {testing::track(TrackKind::overlay, {plain})};
    const auto still = RenderPlan::make(project, 1);
    const std::size_t start = rasterizer.renderCount();
    for (const double t : {0.0, 1.0, 2.0}) still->composeFrame(t, std::nullopt, noFrames());
    EXPECT_EQ(rasterizer.renderCount(), start + 1);
}

}  // namespace
}  // namespace pelmora
