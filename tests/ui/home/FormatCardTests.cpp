// The create screen's format cards and their drawn pictures: the star field's fixed dots, where
// the page lies, nothing drawn outside the rounded page, the custom picture's own outline, the
// hover's changes, and clicks.

#include <gtest/gtest.h>

#include <cmath>

#include <QPainter>

#include "support/ui/UiTest.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/FormatArt.h"
#include "ui/home/FormatCard.h"

namespace pelmora {
namespace {

using FormatArt::Kind;

constexpr Kind allArtKinds[] = {
    Kind::phoneVideo, Kind::wideVideo, Kind::thumbnail, Kind::post,   Kind::square,
    Kind::story,      Kind::landscapePost, Kind::pin,   Kind::squareVideo, Kind::cinema,
    Kind::banner,     Kind::slides,    Kind::poster,    Kind::flyer,  Kind::card,
    Kind::postcard,   Kind::logo,      Kind::custom,
};

QImage paintArt(Kind kind, QSize canvas, QSizeF ratio) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    FormatArt::paint(p, QRectF(QPointF(0, 0), QSizeF(canvas)), kind, ratio);
    return image;
}

TEST(FormatArtTest, TheStarFieldIsTheSameFixedPattern) {
    const QRectF page(10, 20, 200, 100);
    const std::vector<FormatArt::StarDot> dots = FormatArt::starField(page);
    ASSERT_EQ(dots.size(), 18u);
    EXPECT_NEAR(dots[0].centre.x(), 10 + 0.040919 * 200, 1e-9);
    EXPECT_NEAR(dots[0].centre.y(), 20 + 0.557240 * 100, 1e-4);
    EXPECT_NEAR(dots[0].radius, 1.207621, 1e-6);
    EXPECT_NEAR(dots[1].centre.x(), 10 + 0.684967 * 200, 1e-9);
    EXPECT_NEAR(dots[1].centre.y(), 20 + 0.509333 * 100, 1e-4);
    EXPECT_NEAR(dots[1].radius, 1.009204, 1e-6);
    const std::vector<FormatArt::StarDot> again = FormatArt::starField(page);
    for (std::size_t i = 0; i < dots.size(); ++i) EXPECT_EQ(dots[i].centre, again[i].centre);
}

TEST(FormatArtTest, ThePageIsFittedAndCentred) {
    const QSizeF canvas(120, 120);
    // The banner touches the sides and sits in the middle; the story touches top and bottom.
    const QRectF banner = FormatArt::placePage(canvas, {2560, 1440});
    EXPECT_DOUBLE_EQ(banner.left(), 0);
    EXPECT_DOUBLE_EQ(banner.width(), 120);
    EXPECT_DOUBLE_EQ(banner.height(), 67.5);
    EXPECT_DOUBLE_EQ(banner.top(), (120 - 67.5) / 2);
    const QRectF story = FormatArt::placePage(canvas, {1080, 1920});
    EXPECT_DOUBLE_EQ(story.top(), 0);
    EXPECT_DOUBLE_EQ(story.height(), 120);
    EXPECT_DOUBLE_EQ(story.width(), 67.5);
    EXPECT_DOUBLE_EQ(story.left(), (120 - 67.5) / 2);
    EXPECT_EQ(FormatArt::placePage(canvas, {0, 10}), QRectF(QPointF(0, 0), canvas));
    EXPECT_EQ(FormatArt::placePage(canvas, {-4, 10}), QRectF(QPointF(0, 0), canvas));
}

TEST(FormatArtTest, NothingIsPaintedOutsideTheRoundedPage) {
    const QSize canvas(180, 140);
    for (const QSizeF ratio : {QSizeF(2560, 1080), QSizeF(1080, 1920), QSizeF(1000, 1000)}) {
        const QRectF page = FormatArt::placePage(QSizeF(canvas), ratio);
        // The page grown by a pixel for the antialiased border.
        const QPainterPath inside = FormatArt::pagePath(page.adjusted(-1.2, -1.2, 1.2, 1.2));
        for (Kind kind : allArtKinds) {
            const QImage image = paintArt(kind, canvas, ratio);
            int outside = 0, painted = 0;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0) continue;
                    ++painted;
                    if (!inside.contains(QPointF(x + 0.5, y + 0.5))) ++outside;
                }
            EXPECT_EQ(outside, 0) << static_cast<int>(kind);
            EXPECT_GT(painted, 200) << static_cast<int>(kind);
        }
    }
}

TEST(FormatArtTest, TheCustomPictureHasNoBackgroundAndNoPageBorder) {
    const QSize canvas(160, 120);
    const QImage custom = paintArt(Kind::custom, canvas, {4, 3});
    const QImage logo = paintArt(Kind::logo, canvas, {4, 3});
    // The page's edge, halfway along the top: the border of other kinds, empty for custom.
    EXPECT_EQ(qAlpha(custom.pixel(80, 0)), 0);
    EXPECT_GT(qAlpha(logo.pixel(80, 0)), 0);
    // The middle of the page shows through (no fill) away from the arrow.
    EXPECT_EQ(qAlpha(custom.pixel(120, 30)), 0);
    EXPECT_GT(qAlpha(custom.pixel(80, 60)), 0);  // the arrow's line through the centre
}

class FormatCardTest : public testing::UiTest {};

TEST_F(FormatCardTest, HoverBrightensLightsGlowsAndGrowsThePicture) {
    const FormatItem item = FormatItem::all()[0];
    int runs = 0;
    QWidget host;
    host.setStyleSheet("background: #070a1b;");
    auto* card = new FormatCard(item, 160, [&runs] { ++runs; }, &host);
    card->move(20, 20);
    show(host, QSize(240, 240));
    EXPECT_EQ(card->toolTip(), QString::fromUtf8("TikTok video · 1080 × 1920 px"));
    EXPECT_DOUBLE_EQ(card->tileRect().height(), 160 * 0.78);

    const QImage before = grab(*card);
    testing::mouseMove(card, card->tileRect().center());
    settle();
    ASSERT_TRUE(card->isHovering());
    EXPECT_DOUBLE_EQ(card->hoverProgress(), 1.0);
    const QImage after = grab(*card);
    const double ratio = before.devicePixelRatio();
    const auto px = [ratio](QPointF p) { return QPoint(int(p.x() * ratio), int(p.y() * ratio)); };
    const QRectF tile = card->tileRect();
    // The border turns sky on the tile's left edge, halfway down.
    const QPoint edge = px(QPointF(tile.left() + 0.6, tile.center().y()));
    EXPECT_LT(testing::colourDistance(testing::colourAt(after, edge), QColor(94, 209, 255)),
              testing::colourDistance(testing::colourAt(before, edge), QColor(94, 209, 255)));
    // The glow outside the tile, and the tile's inner fill, brighten.
    const QPoint glow = px(QPointF(tile.left() - 4, tile.center().y()));
    EXPECT_GT(testing::colourAt(after, glow).blue(), testing::colourAt(before, glow).blue());
    const QRect corner = QRectF(tile.left() + 4, tile.top() + 4, 8, 8).toAlignedRect();
    EXPECT_GT(testing::meanColour(after, QRect(px(corner.topLeft()), px(corner.bottomRight())))
                  .lightness(),
              testing::meanColour(before, QRect(px(corner.topLeft()), px(corner.bottomRight())))
                  .lightness());
    // The picture grows to 104 %: its coloured page is taller.
    const QRect art = QRectF(tile.adjusted(6, 6, -6, -6)).toAlignedRect();
    const QRect area(px(art.topLeft()), px(art.bottomRight()));
    const QRect smaller = testing::boundsAwayFrom(before, testing::colourAt(before, px(QPointF(tile.left() + 8, tile.center().y()))), 30, area);
    const QRect larger = testing::boundsAwayFrom(after, testing::colourAt(after, px(QPointF(tile.left() + 8, tile.center().y()))), 30, area);
    EXPECT_NEAR(double(larger.height()) / smaller.height(), 1.04, 0.025);

    // A click on the caption, and one between the tile and the caption, each run it once.
    testing::click(card, QPointF(tile.left() + 10, tile.bottom() + 20));
    EXPECT_EQ(runs, 1);
    testing::click(card, QPointF(tile.center().x(), tile.bottom() + 4));
    EXPECT_EQ(runs, 2);
    // Outside the column (the glow's room) nothing runs.
    testing::click(card, QPointF(3, 3));
    EXPECT_EQ(runs, 2);
    testing::mouseMove(&host, QPointF(230, 230));
    settle();
    EXPECT_FALSE(card->isHovering());
}

TEST_F(FormatCardTest, TheOverlayShowsDrawnCardsEndedByTheCustomCard) {
    mainWindow();
    app->showCreate(CreateCategory::forYou);
    settle();
    auto* create = qobject_cast<CreateOverlay*>(mainWindow().rootView()->createOverlay());
    ASSERT_TRUE(create);
    ASSERT_EQ(create->formatCards().size(), 6u);
    auto* first = qobject_cast<FormatCard*>(create->formatCards()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->item().format.id, "post");
    ASSERT_TRUE(create->customCard());
    testing::saveShot(grab(mainWindow()), "create-format-cards");
    QAbstractButton* custom = create->customCard();
    testing::click(custom, custom->rect().center());
    settle();
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::custom);
    EXPECT_TRUE(create->widthField());
}

}  // namespace
}  // namespace pelmora
