// The upload tile's badge and help, and its drawing as a person sees it (the checkerboard
// under a transparent picture, no capsule on an imported picture), and the pending card's bar.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QPainter>

#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"
#include "ui/shell/PendingCard.h"
#include "ui/shell/UploadTile.h"

namespace pelmora {
namespace {

// Checks what a tile tells about an asset in three ways: badge and help texts compared in tables,
// the tile painted into an image and probed at single pixels, and the pending card shown as a
// widget with its pixels counted by colour. This helper builds the asset for the tile tests, which
// call static functions and need no window. Only the pending card needs the UI fixture.
Asset tileAsset(AssetKind kind, AssetOrigin origin, double duration = 0) {
    Asset asset;
    asset.kind = kind;
    asset.name = "clip";
    asset.origin = std::move(origin);
    asset.duration = duration;
    return asset;
}

// In these rows video and sound have a capsule whatever their origin, while a picture has one only
// when AI made or edited it. The "ai:" prefix is what separates the two edited pictures.
TEST(UploadTileBadge, TheBadgeShowsTheAIMarkAndTheLength) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Asset asset;
        std::string text;
        bool capsule;
    };
    // Lengths are cut to whole seconds, not rounded: 5.9 gives 0:05. 3725 is 3600 + 2 * 60 + 5, so
    // 1:02:05. NaN, both infinities and negative lengths show 0:00 instead of reaching the text.
    const Case cases[] = {
        {"imported picture", tileAsset(AssetKind::image, AssetOrigin::imported()), "", false},
        {"generated picture", tileAsset(AssetKind::image, AssetOrigin::generated("flux", "a fox")), "", true},
        {"picture edited by AI", tileAsset(AssetKind::image, AssetOrigin::edited("ai:upscale")), "", true},
        {"picture edited by hand", tileAsset(AssetKind::image, AssetOrigin::edited("crop")), "", false},
        {"generated video", tileAsset(AssetKind::video, AssetOrigin::generated("kling", "waves"), 5.9), "0:05", true},
        {"imported video of no length", tileAsset(AssetKind::video, AssetOrigin::imported(), 0), "0:00", true},
        {"sound over an hour", tileAsset(AssetKind::audio, AssetOrigin::recording(), 3725), "1:02:05", true},
        {"not a number", tileAsset(AssetKind::audio, AssetOrigin::imported(), std::nan("")), "0:00", true},
        {"infinite", tileAsset(AssetKind::video, AssetOrigin::imported(), inf), "0:00", true},
        {"minus infinite", tileAsset(AssetKind::video, AssetOrigin::imported(), -inf), "0:00", true},
        {"negative", tileAsset(AssetKind::audio, AssetOrigin::imported(), -3), "0:00", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UploadTile::badgeText(c.asset), c.text) << c.what;
        EXPECT_EQ(UploadTile::hasCapsule(c.asset), c.capsule) << c.what;
    }
}

TEST(UploadTileBadge, TheHelpNamesTheAssetItsProvenanceAndItsWords) {
    struct Case {
        AssetOrigin origin;
        std::string help;
    };
    // The parts are joined by " · ", and the words come last where the origin has some. The voice
    // row takes its middle part from getLabel(), so it fixes only the name and the words around
    // it.
    const Case cases[] = {
        {AssetOrigin::imported(), "clip · Imported"},
        {AssetOrigin::generated("flux", "a fox"), "clip · AI · flux · a fox"},
        {AssetOrigin::voice("Ava", "Hello there"), "clip · " + AssetOrigin::voice("Ava", "Hello there").getLabel() + " · Hello there"},
        {AssetOrigin::edited("ai:upscale"), "clip · AI · edit"},
        {AssetOrigin::stock("Openverse"), "clip · Openverse"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadTile::tooltipText(tileAsset(AssetKind::image, c.origin)), c.help);
}

QImage drawTile(const Asset& asset, const QImage& picture) {
    QImage canvas(160, UploadTile::tileHeight, QImage::Format_ARGB32_Premultiplied);
    // A known dark ground makes a spot the tile leaves bare differ from the colours the tests look
    // for.
    canvas.fill(QColor(20, 20, 30));
    QPainter p(&canvas);
    UploadTile::paint(p, QRectF(0, 0, 160, UploadTile::tileHeight), asset, picture);
    // Painting has to finish before the image is handed back.
    p.end();
    return canvas;
}

TEST(UploadTileDrawing, ATransparentPictureFitsOverTheCheckerboardAndAPhotoFillsWithoutCapsule) {
    // A clear picture with a red square in its middle, wider than tall.
    QImage sticker(100, 50, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    sticker.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the sticker is complete before it is
    // drawn. The square's middle is (40 + 10, 15 + 10) = (50, 25), the picture's own middle.
    QPainter(&sticker).fillRect(QRect(40, 15, 20, 20), Qt::red);
    Asset transparent = tileAsset(AssetKind::image, AssetOrigin::imported());
    transparent.hasAlpha = true;
    const QImage shown = drawTile(transparent, sticker);
    // The checkerboard shows through: the first cell is lighter than its neighbour.
    const QColor light = shown.pixelColor(12, 52 - 30), dark = shown.pixelColor(20, 52 - 30);
    // Both probes are in row 22, 8 pixels apart, over a clear part of the sticker, so the
    // difference has to come from what lies beneath it.
    EXPECT_NE(light, dark);
    // The whole picture fits: the red square sits in the middle, small.
    EXPECT_EQ(shown.pixelColor(80, 52), QColor(Qt::red));
    // Fitted to a width of 160, the sticker grows at most 1.6 times and its square to 32 pixels,
    // rows 36 to 68 around y 52. Row 30 is therefore clear of it.
    EXPECT_NE(shown.pixelColor(80, 30), QColor(Qt::red));

    // An opaque photo fills the tile (cropped), and an imported picture has no capsule.
    QImage photo(100, 50, QImage::Format_ARGB32_Premultiplied);
    photo.fill(QColor(40, 200, 60));
    const QImage filled = drawTile(tileAsset(AssetKind::image, AssetOrigin::imported()), photo);
    // Row 10 tells filling from fitting: fitted whole, the photo would be at most 80 high, rows 12
    // to 92 around y 52, and would not reach it.
    EXPECT_EQ(filled.pixelColor(80, 10), QColor(40, 200, 60));
    EXPECT_EQ(filled.pixelColor(14, UploadTile::tileHeight - 12), QColor(40, 200, 60));
    // A generated one shows the dark capsule there.
    const QImage marked = drawTile(tileAsset(AssetKind::image, AssetOrigin::generated("flux", "x")), photo);
    // The photo's own green is 200, so a value under 120 means something dark covers it in this
    // corner.
    EXPECT_LT(marked.pixelColor(8, UploadTile::tileHeight - 16).green(), 120);
}

// Adds nothing to the base fixture and only gives these tests a suite name of their own.
class PendingCardTest : public testing::UiTest {};

TEST_F(PendingCardTest, AFailedCardHasNoBarAndARedStatus) {
    // Progress stays at 0.5 for both cards, so the bar missing from the second is due to the
    // failure and not to a progress of zero.
    PendingGeneration pending{Uuid::random(), AssetKind::image, "a fox in the snow", "flux", 0.5,
                              "Generating", false};
    auto& running = make<PendingCard>(pending);
    show(running, {280, PendingCard::cardHeight});
    const QImage runningShot = grab(running);
    // Counts pixels close to the theme's cyan. Finding the bar here is what gives the count of 0
    // on the failed card its meaning.
    EXPECT_GT(testing::countNear(runningShot, Theme::cyan(), 30), 20);
    pending.failed = true;
    pending.status = "The service refused the prompt";
    // A second card is built from the changed values, and the running one has already been
    // captured.
    auto& failed = make<PendingCard>(pending);
    show(failed, {280, PendingCard::cardHeight});
    const QImage failedShot = grab(failed);
    EXPECT_EQ(testing::countNear(failedShot, Theme::cyan(), 30), 0);
    EXPECT_GT(testing::countNear(failedShot, Theme::red(), 40), 20);
    EXPECT_FALSE(failed.showsProgress());
    // The status line puts the model's name before the status text.
    EXPECT_EQ(failed.statusLine().toStdString(), "flux · The service refused the prompt");
}

}  // namespace
}  // namespace pelmora
