/*
 * Checks the night sky from its numbers up to the widget that shows it. The table tests call
 * static functions for twinkle curves, pixel sizes, star grids and sprite cutting, and need no
 * renderer object. The renderer tests then draw on the shared GPU context and use its running
 * counters to tell a new drawing from a kept picture. The view tests move a test clock by hand to
 * check when a picture is rebuilt and how the twinkle phase runs; their fixture flips process-wide
 * switches and must put them back. The last test covers the nebula patches and their gradient.
 */
#include "ui/shell/NightSky.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/gpu/GpuContext.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"
#include "ui/shell/GalaxyBackground.h"
#include "ui/shell/NightSkyRenderer.h"

namespace pelmora {
namespace {

using Sky = NightSkyRenderer::Sky;

// A transparent picture as it shows on the window's background.
QImage overBackground(const QImage& picture) {
    QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is filled first; the painter's default mode then
    // blends the picture over that colour by its alpha.
    shown.fill(Theme::background());
    QPainter p(&shown);
    p.drawImage(0, 0, picture);
    return shown;
}

TEST(NightSkyTables, SeedsKeyframesSizesAndTiers) {
    EXPECT_EQ(NightSky::seed(""), 2166136261u);
    EXPECT_EQ(NightSky::seed("a"), 0xe40c292cu);

    const StarTwinkle first = StarTwinkle::make(0);
    // The expected figures are rounded to four decimals, so 5e-5, half a unit of the last one, is
    // the widest error that rounding explains.
    EXPECT_NEAR(first.cycle, 4.7776, 5e-5);
    const std::vector<double> swell = {0.9169, 0.7413, 0.8632, 0.8008, 0.7814, 0.8723, 0.8705, 0.9169};
    ASSERT_EQ(first.swell.values.size(), swell.size());
    for (std::size_t k = 0; k < swell.size(); ++k) EXPECT_NEAR(first.swell.values[k], swell[k], 5e-5);
    EXPECT_NEAR(first.swell.offset, 4.1642, 5e-5);
    EXPECT_EQ(first.breath.values.size(), 10u);
    EXPECT_NEAR(first.breath.duration, 2.8666, 5e-5);
    EXPECT_NEAR(first.breath.offset, 0.9303, 5e-5);
    EXPECT_NEAR(StarTwinkle::make(1).cycle, 6.9147, 5e-5);
    // The curve passes through its keyframes and loops.
    const double step = first.swell.duration / 7;
    // at() adds the offset to the time it is given, so the offset is taken off here to land
    // exactly on a keyframe: two steps in is values[2], 0.8632.
    EXPECT_NEAR(first.swell.at(2 * step - first.swell.offset), first.swell.values[2], 1e-9);
    EXPECT_NEAR(first.swell.at(-first.swell.offset), first.swell.at(first.swell.duration - first.swell.offset), 1e-9);

    // Sides are scaled, then rounded: 0.4 × 2 = 0.8 gives 1 pixel, while 0.2 × 2 = 0.4 gives none
    // and so no size at all. The longest side allowed is 8192 pixels: 4096 × 2 just fits, 4096.5 ×
    // 2 = 8193 does not. NaN and infinity are refused too.
    EXPECT_EQ(NightSkyRenderer::pixelSize({0.4, 10}, 2), QSize(1, 20));
    EXPECT_FALSE(NightSkyRenderer::pixelSize({0.2, 10}, 2));
    EXPECT_EQ(NightSkyRenderer::pixelSize({4096, 10}, 2), QSize(8192, 20));
    EXPECT_FALSE(NightSkyRenderer::pixelSize({4096.5, 10}, 2));
    EXPECT_FALSE(NightSkyRenderer::pixelSize({std::nan(""), 10}, 1));
    EXPECT_FALSE(NightSkyRenderer::pixelSize({10, 10}, std::numeric_limits<double>::infinity()));

    const auto draws = NightSkyRenderer::planTiers({1440, 900}, 0, 4);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].grid.columns, 208u);
    EXPECT_EQ(draws[0].rows, 131);
    // Cells are numbered from -1 on both axes, so the 208 columns run from -1 to 206 and the 131
    // rows from -1 to 129.
    EXPECT_EQ(draws[0].grid.firstCell[0], -1);
    EXPECT_EQ(draws[0].grid.firstCell[1], -1);
    EXPECT_EQ(NightSkyRenderer::grids()[3].cell, 260);
}

TEST(NightSkyTables, SpritesAreCutFromLitBlocks) {
    QImage picture(40, 24, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setPixel(3, 3, qRgba(3, 3, 3, 3));  // under 4: not a star
    EXPECT_TRUE(NightSkyRenderer::cutSprites(picture, 1).empty());
    // Two stars in blocks that touch at a corner make one sprite; one at the right edge is cut
    // to the picture.
    picture.setPixel(7, 7, qRgba(200, 200, 200, 200));
    // Blocks are 8 pixels square. (7, 7) lies in the first block and (8, 8) in the one diagonally
    // after it, so the sprite covers both, 16 × 16 pixels.
    picture.setPixel(8, 8, qRgba(200, 200, 200, 200));
    picture.setPixel(39, 20, qRgba(90, 90, 90, 90));
    const auto sprites = NightSkyRenderer::cutSprites(picture, 2);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].frame, QRectF(0, 0, 8, 8));  // 16 × 16 pixels at scale 2
    EXPECT_EQ(sprites[0].image.size(), QSize(16, 16));
    EXPECT_EQ(sprites[1].frame, QRectF(16, 8, 4, 4));
    // The pixel at (39, 20) falls in the block that starts at (32, 16), so inside the sprite it is
    // at (7, 4). At scale 2 that block's frame is (16, 8) with sides of 4.
    EXPECT_EQ(sprites[1].image.pixel(7, 4), qRgba(90, 90, 90, 90));
    // A sprite has pixels of its own and does not point into the picture it was cut from.
    EXPECT_NE(sprites[1].image.constBits(), picture.constBits());
}

TEST(NightSkyRenderer, DrawsOnTheGpuAndKeepsStillPictures) {
    ASSERT_TRUE(GpuContext::shared()) << "no OpenGL 3.3 context (Mesa's EGL and llvmpipe)";
    NightSkyRenderer renderer(GpuContext::shared(), &NightSkyRenderer::loadSource);
    Sky sky;
    const auto stars = renderer.image(sky, {400, 300}, 1, 2, 4, false, false);
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->size(), QSize(400, 300));
    int lit = 0;
    // Counts pixels with an alpha of 4 or more, the same limit below which cutSprites() sees no
    // star.
    for (int y = 0; y < stars->height(); ++y)
        for (int x = 0; x < stars->width(); ++x) lit += qAlpha(stars->pixel(x, y)) >= 4;
    EXPECT_GT(lit, 20);
    EXPECT_FALSE(NightSkyRenderer::cutSprites(*stars, 1).empty());

    // The counters run on for the renderer's whole life, so the checks below compare against a
    // value read just before.
    const int passes = renderer.milkyWayPasses();
    const auto full = renderer.image(sky, {400, 300}, 1, 0, 4, true, true);
    ASSERT_TRUE(full);
    EXPECT_EQ(renderer.milkyWayPasses(), passes + 1);
    testing::saveShot(overBackground(*full), "night-sky-400x300");
    const int drawn = renderer.drawnPictures();
    Sky twinkling = sky;
    // Twinkle plays no part in choosing a kept picture: with it at 0 the request is answered by
    // the picture already held, and the drawn count stays the same.
    twinkling.twinkle = 0;
    const auto again = renderer.image(twinkling, {400, 300}, 1, 0, 4, true, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(renderer.drawnPictures(), drawn);
    EXPECT_EQ(*again, *full);
    // Drawn afresh, the same request gives the same bytes.
    EXPECT_EQ(*renderer.image(sky, {400, 300}, 1, 0, 4, true, false), *full);

    Sky dark = sky;
    // With the Milky Way at 0 its pass is left out altogether, though the picture itself is still
    // drawn. Of the requests since the counter was read, just the first full picture and the
    // uncached redraw add to it.
    dark.milkyWay = 0;
    ASSERT_TRUE(renderer.image(dark, {200, 100}, 1, 0, 4, true, false));
    EXPECT_EQ(renderer.milkyWayPasses(), passes + 2);  // the uncached redraw above, not this one
    EXPECT_FALSE(renderer.image(sky, {0.2, 10}, 2, 0, 4, true, false));

    const auto layers = renderer.layers({400, 300}, 1, sky);
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->base.size(), QSize(400, 300));
    EXPECT_FALSE(layers->sprites.empty());
}

TEST(NightSkyRenderer, ABrokenShaderSaysSoOnceAndThenGivesNothing) {
    ASSERT_TRUE(GpuContext::shared());
    NightSkyRenderer broken(GpuContext::shared(),
                            [] { return std::optional<std::string>("this is not GLSL"); });
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(broken.image(Sky{}, {50, 50}, 1, 0, 4, true, false));
    // The second request fails as the first did but prints nothing more; one line break in the
    // captured text means one message.
    EXPECT_FALSE(broken.image(Sky{}, {50, 50}, 1, 0, 4, true, false));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("NightSky: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);

    // A loader with no source and a missing GPU context are ordinary cases: both give an empty
    // result, not a crash.
    NightSkyRenderer silent(GpuContext::shared(), [] { return std::optional<std::string>(); });
    EXPECT_FALSE(silent.image(Sky{}, {50, 50}, 1, 0, 4, true, false));
    NightSkyRenderer noGpu(nullptr, &NightSkyRenderer::loadSource);
    EXPECT_FALSE(noGpu.layers({50, 50}, 1, Sky{}));
}

class NightSkyViewTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        NightSky::setRenderingSuppressed(false);
    }
    // These switches are static and outlive the view, so they go back to suppressed, not animated
    // and no motion override before the next test.
    void TearDown() override {
        NightSky::setRenderingSuppressed(true);
        NightSkyView::setAlwaysAnimate(false);
        NightSky::setReducedMotionForTesting(std::nullopt);
        UiTest::TearDown();
    }
    NightSkyView& view(QSize size) {
        auto& holder = make<QWidget>();
        // The holder is the sky's Qt parent and deletes it. It is kept at least 10 × 10 while the
        // sky has the exact size asked for, so a view one point high can be tried in a normal
        // window.
        auto* sky = new NightSkyView(&holder, clock);
        sky->setGeometry(QRect(QPoint(0, 0), size));
        show(holder, QSize(std::max(size.width(), 10), std::max(size.height(), 10)));
        return *sky;
    }
};

TEST_F(NightSkyViewTest, RendersOnceAfterResizingAndNeverWhenTooSmall) {
    NightSkyView& sky = view({320, 200});
    advance(0);
    ASSERT_EQ(sky.builds(), 1);
    EXPECT_TRUE(sky.hasPicture());
    EXPECT_GT(sky.starCount(), 0);
    testing::saveShot(overBackground(grab(sky)), "night-sky-view");

    // Each resize starts the wait again. The three come 0.1 s apart, so a wait counted from the
    // first one would have ended inside this time.
    for (int w : {330, 340, 350}) {
        sky.resize(w, 200);
        advance(0.1);
    }
    EXPECT_EQ(sky.builds(), 1);
    // 0.1 s has passed since the last resize, so this makes 0.249 s and there is still no new
    // picture; the next 0.001 s completes the 0.25 s wait.
    advance(0.149);
    EXPECT_EQ(sky.builds(), 1);
    advance(0.001);
    EXPECT_EQ(sky.builds(), 2);

    NightSkyView& line = view({300, 1});
    advance(1);
    EXPECT_EQ(line.builds(), 0);
}

TEST_F(NightSkyViewTest, PausingAndResumingKeepThePhase) {
    NightSkyView& sky = view({200, 160});
    advance(0);
    NightSkyView::setAlwaysAnimate(true);
    // The switch is static, so the view is asked to decide again whether it should run.
    sky.updateRunning();
    ASSERT_TRUE(sky.isRunning());
    const double start = sky.phase();
    advance(1.0);
    EXPECT_NEAR(sky.phase() - start, 1.0, 1e-6);
    const auto look = sky.starLook(0);

    NightSkyView::setAlwaysAnimate(false);
    sky.hide();
    EXPECT_FALSE(sky.isRunning());
    advance(2.0);
    // The 2 s spent hidden do not count. After showing again, 0.5 s more gives 1.5 s, not 3.5 s,
    // so the stars go on from where they stood.
    EXPECT_NEAR(sky.phase() - start, 1.0, 1e-6);
    EXPECT_EQ(sky.starLook(0), look);

    NightSkyView::setAlwaysAnimate(true);
    sky.show();
    sky.updateRunning();
    advance(0.5);
    EXPECT_NEAR(sky.phase() - start, 1.5, 1e-6);
}

TEST_F(NightSkyViewTest, ReducedMotionStillsTheStars) {
    // Reduced motion wins over the always-animate switch: the sky that makeNightSky() builds has
    // its twinkle set to 0.
    NightSky::setReducedMotionForTesting(true);
    NightSkyView::setAlwaysAnimate(true);
    auto& holder = make<QWidget>();
    auto* sky = static_cast<NightSkyView*>(makeNightSky(Sky{}, true, &holder));
    EXPECT_EQ(sky->sky().twinkle, 0);
}

TEST(Galaxy, NebulaPatchesFollowTheWindowAndIntensity) {
    const auto patches = Nebula::patches({1600, 1000}, 1.0);
    ASSERT_EQ(patches.size(), 4u);
    // At this window size the centre is at 0.78 of the width and 0.12 of the height.
    EXPECT_EQ(patches[0].ellipse.center(), QPointF(1248, 120));
    EXPECT_EQ(patches[0].ellipse.size(), QSizeF(1120, 550));
    EXPECT_NEAR(patches[0].colour.alphaF(), 0.32, 0.005);
    EXPECT_EQ(patches[3].blur, 160);

    // Intensity 0: the bare gradient.
    const QImage bare = Nebula::paint({160, 100}, 1, 0);
    const QImage faint = Nebula::paint({160, 100}, 1, 0.0);
    EXPECT_EQ(bare, faint);
    EXPECT_TRUE(testing::colourNear(testing::colourAt(bare, {80, 50}), Theme::background(), 2));
    EXPECT_TRUE(testing::colourNear(testing::colourAt(bare, {80, 0}), Theme::backgroundDeep(), 2));
    const QImage lit = Nebula::paint({160, 100}, 1, 1.0);
    // (125, 12) is about where the first patch has its centre in a 160 × 100 picture, so the patch
    // must add clear blue there over the bare gradient.
    EXPECT_GT(testing::colourAt(lit, {125, 12}).blue(), testing::colourAt(bare, {125, 12}).blue() + 10);
    testing::saveShot(Nebula::paint({800, 500}, 1, 1.0), "nebula-800x500");
}

}  // namespace
}  // namespace pelmora
