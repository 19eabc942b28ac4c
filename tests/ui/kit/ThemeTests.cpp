#include "ui/kit/Theme.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRawFont>

#include "platform/fonts/FontCatalog.h"
#include "platform/ui/InterfaceFonts.h"
#include "support/ui/UiProbes.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {
namespace {

using testing::colourAt;
using testing::colourNear;

QImage canvas(int w, int h, const QColor& fill = Theme::background()) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// `over` composited on `under` (both straight colours, `under` opaque).
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a),
                            top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

TEST(Theme, FontsAreTheSystemFaceAtLogicalPixelSizes) {
    const auto system = findSystemFont(SystemFontDesign::standard);
    ASSERT_TRUE(system);
    struct Case {
        const QFont& font;
        double pixels;
        QFont::Weight weight;
    };
    for (const Case& c : {Case{Theme::body(), 12.5, QFont::Normal},
                          Case{Theme::bodyMedium(), 12.5, QFont::Medium},
                          Case{Theme::caption(), 11, QFont::Normal},
                          Case{Theme::micro(), 10, QFont::Medium}}) {
        EXPECT_EQ(c.font.family(), system->family);
        EXPECT_EQ(c.font.weight(), c.weight);
        // Sizes are asked in logical pixels: points at the screen's logical resolution. (Qt
        // loads the face at the nearest whole pixel size.)
        EXPECT_NEAR(interfacePixelSize(c.font), c.pixels, 1e-9);
        EXPECT_NEAR(c.font.pointSizeF(), c.pixels * 72 / logicalDpi(), 1e-9);
        EXPECT_NEAR(QRawFont::fromFont(c.font).pixelSize(), c.pixels, 0.5);
    }
}

// Radius 0 gives square corners; the 1-pt border lies inside the card, with the shadow only
// outside it.
TEST(Theme, CardBackgroundKeepsItsBorderInside) {
    QImage image = canvas(120, 100);
    {
        QPainter p(&image);
        Theme::drawCardBackground(p, QRectF(20, 20, 60, 40), 0);
    }
    testing::saveShot(image, "theme-card-square");
    QColor fill = Theme::panel();
    fill.setAlphaF(0.94);
    const QColor body = over(fill, Theme::background());
    // The corner pixel is the border's (the gradient's top), square to the edge.
    EXPECT_TRUE(colourNear(colourAt(image, {20, 20}),
                           over(QColor::fromRgbF(1, 1, 1, 0.16), colourAt(image, {21, 21})), 4));
    EXPECT_TRUE(colourNear(colourAt(image, {50, 40}), body, 3));
    // One pixel outside the top-left corner is shadow (darker than the background), not
    // border.
    const QColor outside = colourAt(image, {19, 19});
    EXPECT_LE(outside.red(), Theme::background().red());
    EXPECT_LE(outside.blue(), Theme::background().blue());
    // The shadow falls 8 down: below the card it is darker than above it.
    EXPECT_LT(colourAt(image, {50, 66}).blue(), colourAt(image, {50, 15}).blue());
}

TEST(Theme, EdgeLinesLieAlongTheirEdge) {
    const QRectF box(10, 20, 100, 50);
    EXPECT_EQ(Theme::makeEdgeLine(box, Theme::Edge::bottom), QRectF(10, 69, 100, 1));
    EXPECT_EQ(Theme::makeEdgeLine(box, Theme::Edge::top), QRectF(10, 20, 100, 1));
    EXPECT_EQ(Theme::makeEdgeLine(box, Theme::Edge::trailing), QRectF(109, 20, 1, 50));
    EXPECT_EQ(Theme::makeEdgeLine(box, Theme::Edge::leading), QRectF(10, 20, 1, 50));
    EXPECT_EQ(Theme::makeEdgeLine(box, Theme::Edge::leading, Qt::RightToLeft),
              QRectF(109, 20, 1, 50));
}

TEST(Theme, TrailingFadeMaskFadesOnlyItsLastWidth) {
    QImage mask(200, 10, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        Theme::drawTrailingFadeMask(p, mask.rect(), 60);
    }
    EXPECT_EQ(colourAt(mask, {0, 5}).alpha(), 255);
    EXPECT_EQ(colourAt(mask, {139, 5}).alpha(), 255);
    EXPECT_NEAR(colourAt(mask, {170, 5}).alpha(), 128, 6);
    EXPECT_LE(colourAt(mask, {199, 5}).alpha(), 5);
}

TEST(LogoMark, DrawsReelHoleAndAGlowingStar) {
    const double s = 200;
    QImage image = canvas(200, 200, Qt::transparent);
    {
        QPainter p(&image);
        paintLogoMark(p, QSizeF(s, s));
    }
    testing::saveShot(image, "logo-mark-200");
    // The reel's hole, inside the light reel.
    EXPECT_TRUE(colourNear(colourAt(image, {int(0.27 * s), int(0.365 * s)}),
                           Theme::backgroundDeep(), 3));
    const QColor reel = colourAt(image, {int(0.16 * s), int(0.365 * s)});
    EXPECT_GT(reel.lightness(), 220);
    // The star is white at its heart and fringed with cyan just past its tips.
    EXPECT_TRUE(colourNear(colourAt(image, {int(0.58 * s), int(0.325 * s)}), Qt::white, 2));
    // Just outside the star's curved side between its top and right points.
    const QColor fringe = colourAt(image, {int(0.6427 * s) + 3, int(0.2623 * s) - 3});
    EXPECT_GT(fringe.alpha(), 20);
    EXPECT_LT(fringe.red(), fringe.green());
    EXPECT_LT(fringe.red(), fringe.blue());
    // The body's lower left and the lens.
    EXPECT_GT(colourAt(image, {int(0.3 * s), int(0.7 * s)}).lightness(), 220);
    EXPECT_GT(colourAt(image, {int(0.85 * s), int(0.7 * s)}).lightness(), 220);
    EXPECT_EQ(colourAt(image, {2, 198}).alpha(), 0);
}

TEST(LogoMark, AnOtherFrameKeepsTheMarkSquareAtTheTopLeft) {
    LogoMark zero(0);
    EXPECT_EQ(zero.sizeHint(), QSize(0, 0));
    EXPECT_EQ(zero.size(), QSize(0, 0));

    LogoMark mark(40);
    EXPECT_EQ(mark.size(), QSize(40, 40));
    mark.setFixedSize(160, 80);
    const QImage image = testing::grabWidget(&mark);
    const double s = 80;
    EXPECT_TRUE(colourNear(colourAt(image, {int(0.27 * s), int(0.365 * s)}),
                           Theme::backgroundDeep(), 3));
    // Nothing right of the mark's square.
    EXPECT_EQ(testing::boundsNear(image, Qt::white, 40).right() < 80, true);
}

TEST(Sparkle, IsTheFourPointedStarOfItsRectangle) {
    const QRectF box(0, 0, 100, 100);
    const QPainterPath star = makeSparklePath(box);
    EXPECT_EQ(star.boundingRect(), box);
    EXPECT_TRUE(star.contains(QPointF(50, 50)));
    // Halfway along the curve from the top to the right point lies (66.5, 33.5).
    EXPECT_TRUE(star.contains(QPointF(65.5, 34.5)));
    EXPECT_FALSE(star.contains(QPointF(67.5, 32.5)));
    EXPECT_FALSE(star.contains(QPointF(10, 10)));
}

}  // namespace
}  // namespace pelmora
