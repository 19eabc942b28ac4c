/*
 * Checks measurements taken from drawn pixels. renderBitmap turns an area of an image into one
 * byte per pixel, and measureInkBounds reports where a clip's element shows, as a box in fractions
 * of the canvas plus the share of it lying outside. Most cases build a one-clip project, make a
 * RenderPlan from it and measure at 1 s, inside the clip's 0 to 4 s.
 */
#include "study/VideoChecks.h"

#include <gtest/gtest.h>

#include "model/Project.h"

namespace pelmora {
namespace {

// A montage of 400 x 200 with one clip of the given content and frame.
Project makeProject(LayerContent content, Rect frame, double opacity = 1) {
    // Width and height differ, so swapped axes would give wrong fractions.
    Project project = Project::create(CanvasFormat{"wide", "Wide", {400, 200}, "rectangle", true});
    Clip clip;
    clip.start = 0;
    clip.duration = 4;
    clip.layer.name = "Element";
    clip.layer.content = std::move(content);
    clip.layer.frame = frame;
    clip.layer.opacity = opacity;
    project.timeline.tracks.mutableAt(0).clips.push_back(clip);
    return project;
}

// The reference points into `project`, which must outlive it.
const Clip& onlyClip(const Project& project) {
    return project.timeline.tracks[0].clips[0];
}

TEST(VideoChecks, RenderBitmapReadsTheAskedByteOfEachPixel) {
    // Red, half covered: premultiplied red 128, alpha 128; outside the picture transparent.
    const Image red = Image::constant({1, 0, 0, 0.5}).cropped(ImageRect::make(0, 0, 4, 2));
    // Byte 0 is red and byte 3 alpha; both are about 128 here because red is stored multiplied by
    // alpha.
    for (int offset : {0, 3}) {
        const auto bitmap = VideoChecks::renderBitmap(red, offset, ImageRect::make(-1.5, 0, 5, 2));
        ASSERT_TRUE(bitmap);
        // From -1.5 to 3.5 grows to -2 to 4, hence 6 columns.
        EXPECT_EQ(bitmap->width, 6);  // rounded outward
        EXPECT_EQ(bitmap->height, 2);
        EXPECT_EQ(bitmap->at(0, 0), 0);
        // Arguments are row, then column: column 3 is x = 1, inside the picture, while column 0
        // above is x = -2, outside it.
        EXPECT_NEAR(bitmap->at(1, 3), 128, 1) << offset;
    }
    // An empty, an overly wide and an infinite area each give no bitmap.
    for (const ImageRect& rect : {ImageRect::make(0, 0, 0, 4), ImageRect::make(0, 0, 20000, 1),
                                  ImageRect::infinite()}) {
        EXPECT_FALSE(VideoChecks::renderBitmap(red, 3, rect)) << rect.width;
    }
}

TEST(VideoChecks, InkBoundsFollowWhereTheElementIsDrawn) {
    const LayerContent white = LayerContent::color(Fill::color(RGBA{1, 1, 1, 1}));
    struct Case {
        Rect frame;
        double opacity;
        std::optional<VideoChecks::InkBounds> ink;
    };
    // Expected boxes are the frame divided by the canvas: x -80 / 400 = -0.2 and y 50 / 200 =
    // 0.25. In the case half out at the bottom, the frame runs from 150 to 250 on a canvas 200
    // high, so 0.5 lies outside.
    const Case cases[] = {
        // Filling the frame exactly.
        {{{0, 0}, {400, 200}}, 1, VideoChecks::InkBounds{{{0, 0}, {1, 1}}, 0}},
        // A quarter of the frame in its top-left corner.
        {{{0, 0}, {200, 100}}, 1, VideoChecks::InkBounds{{{0, 0}, {0.5, 0.5}}, 0}},
        // Wholly left of the frame, within the quarter looked at around it.
        {{{-80, 50}, {40, 100}}, 1, VideoChecks::InkBounds{{{-0.2, 0.25}, {0.1, 0.5}}, 1}},
        // Half out at the bottom.
        {{{100, 150}, {200, 100}}, 1, VideoChecks::InkBounds{{{0.25, 0.75}, {0.5, 0.5}}, 0.5}},
        // Too faint, or beyond what is looked at.
        {{{0, 0}, {400, 200}}, 0.05, std::nullopt},
        {{{1000, 0}, {40, 40}}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const Project project = makeProject(white, c.frame, c.opacity);
        const auto plan = RenderPlan::make(project, 1);
        const auto ink = VideoChecks::measureInkBounds(onlyClip(project), *plan, 1);
        // Presence is compared first, so the lines after `continue` can read both values.
        ASSERT_EQ(ink.has_value(), c.ink.has_value()) << c.frame.origin.x;
        if (!ink) continue;
        // Tolerances allow roughly two pixels each way: 0.006 of 400 and 0.011 of 200.
        EXPECT_NEAR(ink->box.origin.x, c.ink->box.origin.x, 0.006) << c.frame.origin.x;
        EXPECT_NEAR(ink->box.origin.y, c.ink->box.origin.y, 0.011) << c.frame.origin.y;
        EXPECT_NEAR(ink->box.size.width, c.ink->box.size.width, 0.006);
        EXPECT_NEAR(ink->box.size.height, c.ink->box.size.height, 0.011);
        EXPECT_NEAR(ink->outside, c.ink->outside, 0.02);
    }
}

TEST(VideoChecks, TextInkLiesInsideItsBoxAndScalesWithThePlan) {
    TextContent text{"Hello", TextStyle{}};
    text.style.size = 60;
    const Project project = makeProject(LayerContent::text(text), {{50, 40}, {300, 120}});
    // The result is in fractions, so the same limits must hold at full and half scale.
    for (double scale : {1.0, 0.5}) {
        const auto plan = RenderPlan::make(project, scale);
        const auto ink = VideoChecks::measureInkBounds(onlyClip(project), *plan, 1);
        ASSERT_TRUE(ink) << scale;
        EXPECT_EQ(ink->outside, 0);
        EXPECT_GT(ink->box.origin.x, 50.0 / 400);
        EXPECT_LT(ink->box.origin.x + ink->box.size.width, 350.0 / 400);
        // Allows 2 units of the 200 above the box's top edge.
        EXPECT_GE(ink->box.origin.y, 40.0 / 200 - 0.01);
        EXPECT_LT(ink->box.origin.y + ink->box.size.height, 160.0 / 200);
        // Guards against a few stray pixels passing as the word.
        EXPECT_GT(ink->box.size.height, 0.1);
    }
    // A text with no ink (blank) measures nothing.
    const Project blank = makeProject(LayerContent::text({"   ", TextStyle{}}), {{50, 40}, {300, 120}});
    EXPECT_FALSE(VideoChecks::measureInkBounds(onlyClip(blank), *RenderPlan::make(blank, 1), 1));
}

}  // namespace
}  // namespace pelmora
