// The sample sheets' geometry and content: strip sizes, cells that show their clip, labels,
// the exit sheet's moments, block and caption strips, the block grid and picture rows.

#include <gtest/gtest.h>

#include "automation/BlockSheets.h"
#include "automation/MotionSheets.h"
#include "automation/SheetPieces.h"
#include "model/Clip.h"

namespace pelmora {
namespace {

// Draws each kind of sample sheet and judges it by its size and by the colour of chosen pixels.
// inkIn counts the pixels that isSheetColour refuses, so the checks for blank places hang on
// kSheetColour matching the ground the sheets are drawn on. cardClip supplies the clips for the
// strip and for the exit moments. A drawing call with nothing to draw gives a result that tests as
// false, so a result is asserted before its pixels are read.
const QColor kSheetColour = QColor::fromRgbF(0.05f, 0.06f, 0.12f);

bool isSheetColour(QRgb pixel) {
    const QColor c(pixel);
    // One step of slack per channel, as a fraction need not land on a whole 8-bit value: 0.05 of
    // 255 is 12.75, which may come out as 12 or 13.
    return std::abs(c.red() - kSheetColour.red()) <= 1 &&
           std::abs(c.green() - kSheetColour.green()) <= 1 &&
           std::abs(c.blue() - kSheetColour.blue()) <= 1;
}

// Pixels in the rectangle that are not the sheet's colour.
int inkIn(const QImage& sheet, const QRect& area) {
    int ink = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=. The area has to
    // lie within the sheet, since QImage::pixel needs a valid position.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ink += !isSheetColour(sheet.pixel(x, y));
    return ink;
}

Clip cardClip(MotionPreset in) {
    Clip clip;
    clip.layer = Seed::makePresetCard();
    clip.duration = 6;
    clip.motionIn = in;
    return clip;
}

TEST(SampleSheets, AStripHasARowPerTileAndACellPerTimeShowingItsClip) {
    const std::vector<Shots::SheetTile> tiles{{"Fade", cardClip(MotionPreset::fade)},
                                              {"Pop", cardClip(MotionPreset::pop)}};
    const auto sheet = Shots::drawClipSheet(tiles, {0.06, 1.2});
    ASSERT_TRUE(sheet);
    // A left column of 140 and 260 per time, 130 per tile: 660 × 260.
    EXPECT_EQ(sheet->size(), QSize(140 + 260 * 2, 130 * 2));
    // Row 0: the fade has barely begun in the first cell and is done in the second.
    const QRect firstCell(142, 2, 256, 126), lastCell(402, 2, 256, 126);
    const QColor settled(sheet->pixel(lastCell.center()));
    EXPECT_GT(settled.blueF(), 0.6) << "the card's gradient shows in the middle of the cell";
    // The sheet's own blue is about 0.12, so a card still fading in stays below its settled blue.
    EXPECT_LT(QColor(sheet->pixel(firstCell.center())).blueF(), settled.blueF());
    // The label sits in the left column of its row.
    EXPECT_GT(inkIn(*sheet, QRect(10, 130 + 50, 128, 30)), 20);
    EXPECT_EQ(inkIn(*sheet, QRect(0, 0, 140, 40)), 0);

    EXPECT_FALSE(Shots::drawClipSheet({}, {0.5}));
    EXPECT_FALSE(Shots::drawClipSheet(tiles, {}));
}

TEST(SampleSheets, TheExitMomentsEndJustBeforeTheClipsEnd) {
    Clip clip = cardClip(MotionPreset::none);
    clip.motionOut = MotionPreset::whip;
    clip.motionOutDuration = 0.7;
    const std::vector<double> times = Shots::exitSampleTimes(clip);
    ASSERT_EQ(times.size(), 6u);
    EXPECT_NEAR(times.back(), 6 - 0.021, 1e-9);
    EXPECT_NEAR(times.front(), 6 - 0.94 * 0.7, 1e-9);
    clip.motionOutDuration = 5;  // at most half the clip
    // Half of 6 s is 3 s, so the 5 s are cut to 3 and the first moment is 6 - 2.82 = 3.18.
    EXPECT_NEAR(Shots::exitSampleTimes(clip).front(), 6 - 0.94 * 3, 1e-9);
    clip.motionOut = MotionPreset::none;
    // Without an exit motion there are still six moments, all at the clip's end.
    EXPECT_EQ(Shots::exitSampleTimes(clip), std::vector<double>(6, 6.0));
}

TEST(SampleSheets, BlockAndCaptionStripsAreSizedByTheirRows) {
    const auto blocks =
        Shots::drawBlockSheet({BlockKind::underline, BlockKind::follow}, 1080, 1920);
    ASSERT_TRUE(blocks);
    // 150 at the left plus seven cells of 470, and a row of 230 for each kind.
    EXPECT_EQ(blocks->size(), QSize(3440, 460));
    EXPECT_GT(inkIn(*blocks, QRect(150 + 470 * 3, 0, 470, 230)), 500) << "the built block shows";
    EXPECT_FALSE(Shots::drawBlockSheet({}, 1080, 1920));

    const auto looks =
        Shots::drawCaptionLooks({CaptionPreset::karaoke, CaptionPreset::slam}, 1080, 1920);
    ASSERT_TRUE(looks);
    EXPECT_EQ(looks->size(), QSize(2700, 380));
    EXPECT_GT(inkIn(*looks, QRect(120 + 430 * 3, 0, 430, 190)), 500) << "the words show";
    EXPECT_FALSE(Shots::drawCaptionLooks({}, 1080, 1920));
}

TEST(SampleSheets, TheBlockGridFitsFilmsInto384PointCells) {
    constexpr auto all = allCases<BlockKind>();
    // Six films in five columns put one film in the second row and leave the place beside it
    // blank.
    const std::vector<BlockKind> kinds(all.begin(), all.begin() + 6);
    const auto grid = Shots::drawBlockGrid(kinds, 5, 1080, 1920);
    ASSERT_TRUE(grid);
    // 216 × 384 cells: five across, two rows.
    EXPECT_EQ(grid->size(), QSize(226 * 5 + 10, 394 * 2 + 10));
    EXPECT_TRUE(isSheetColour(grid->pixel(5, 5)));
    EXPECT_FALSE(isSheetColour(grid->pixel(10 + 108, 10 + 192)));  // the ground of the first film
    EXPECT_TRUE(isSheetColour(grid->pixel(226 + 10 + 108, 394 + 10 + 192)));  // no seventh film
    EXPECT_FALSE(Shots::drawBlockGrid(kinds, 0, 1080, 1920));
    EXPECT_FALSE(Shots::drawBlockGrid({}, 5, 1080, 1920));
}

TEST(SampleSheets, PictureRowsAreLeftAlignedAndNothingComesOfNoPictures) {
    QImage wide(200, 100, QImage::Format_RGBA8888_Premultiplied);
    wide.fill(Qt::red);
    QImage thin(10, 1, QImage::Format_RGBA8888_Premultiplied);  // a height below 2 counts as 1
    thin.fill(Qt::green);
    const auto rows = Shots::drawImageRows({{wide, wide}, {thin}}, 50);
    ASSERT_TRUE(rows);
    // At a height of 50 the wide pictures become 100 × 50 and the 10 × 1 one 500 × 50, so the
    // second row sets the width.
    EXPECT_EQ(rows->size(), QSize(10 + 500 + 10, 60 * 2 + 10));
    EXPECT_EQ(QColor(rows->pixel(10 + 50, 10 + 25)), QColor(Qt::red));
    EXPECT_EQ(QColor(rows->pixel(10 + 100 + 10 + 50, 35)), QColor(Qt::red));
    EXPECT_EQ(QColor(rows->pixel(20, 70 + 25)), QColor(Qt::green));
    // The first row's second picture ends at x = 220, so 225 is sheet again.
    EXPECT_TRUE(isSheetColour(rows->pixel(10 + 110 + 100 + 5, 35)));

    EXPECT_FALSE(Shots::drawImageRows({}, 50));
    EXPECT_FALSE(Shots::drawImageRows({{}}, 50));
}

}  // namespace
}  // namespace pelmora
