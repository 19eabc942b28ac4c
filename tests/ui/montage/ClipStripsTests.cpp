// What a timeline clip draws inside itself: the filmstrip's tiles, the waveform's bars and the
// level line of its volume envelope.

#include <gtest/gtest.h>

#include <cmath>

#include <QPainter>

#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "support/ui/UiTest.h"
#include "ui/montage/FilmstripView.h"
#include "ui/montage/LevelLine.h"
#include "ui/montage/WaveformView.h"

namespace pelmora {
namespace {

TEST(FilmstripView, TilesAreAtLeast24WideAndKeyedWithTheSpeed) {
    struct Case {
        double width, height, tile;
        int count;
    };
    for (const Case c : {Case{100, 40, 24, 5}, Case{100, 20, 24, 5}, Case{100, 60, 36, 3},
                         Case{0, 40, 24, 1}}) {
        EXPECT_DOUBLE_EQ(FilmstripView::tileWidth(c.height), c.tile) << c.height;
        EXPECT_EQ(FilmstripView::tileCount(c.width, c.height), c.count) << c.width;
    }
    FilmstripView::Values values{Uuid::random(), 1, 2, 4, true};
    const std::vector<double> times = FilmstripView::sourceTimes(values, 4);
    EXPECT_EQ(times, (std::vector<double>{2, 4, 6, 8}));
    FilmstripView::Values faster = values;
    faster.speed = 3;
    EXPECT_NE(FilmstripView::loadKey(values, 4), FilmstripView::loadKey(faster, 4));

    Clip ramped;
    ramped.duration = 4;
    ramped.speedRamp = SpeedRamp{{{0, 1}, {1, 3}}};
    EXPECT_NEAR(FilmstripView::valuesOf(ramped, values.assetID, true).speed,
                ramped.speedRamp->integrateSpeed(1), 1e-12);
}

class FilmstripPictureTest : public testing::UiTest {};

TEST_F(FilmstripPictureTest, APictureFillsEveryTileAndAnEmptyStripShowsThePlaceholder) {
    QImage canvas(100, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    FilmstripView empty;
    empty.setValues({Uuid::random(), 0, 1, 2, true});
    {
        QPainter painter(&canvas);
        empty.paint(painter, QRectF(0, 0, 100, 40));
    }
    // White at 0.05 over black.
    EXPECT_NEAR(qRed(canvas.pixel(50, 20)), 13, 1);

    // A picture asset: its one picture in all five tiles.
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 0, 0));
    const Asset record = Asset::make(AssetKind::image, "Red", "red.png");
    const auto url = AssetFiles::makeAssetURL(record);
    std::filesystem::create_directories(url->parent_path());
    ASSERT_TRUE(picture.save(QString::fromStdString(url->string())));
    AssetFiles::shared().put({record});
    const Uuid asset = record.id;
    int arrived = 0;
    FilmstripView strip([&] { ++arrived; });
    strip.setValues({asset, 0, 1, 2, false});
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        strip.paint(painter, QRectF(0, 0, 100, 40));
    }
    ASSERT_TRUE(testing::runEventsUntil([&] { return arrived == 1; }));
    {
        QPainter painter(&canvas);
        strip.paint(painter, QRectF(0, 0, 100, 40));
    }
    for (const int x : {5, 30, 55, 80, 99}) EXPECT_EQ(qRed(canvas.pixel(x, 20)), 200) << x;
}

TEST(WaveformView, BarsStartAtTheTrimAndFollowThePeaks) {
    std::vector<float> peaks(300);
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = float(i % 10) / 10;
    peaks[100] = 1;
    // Trimmed 2 s in: the first bar is peak 100; 1 s over 100 points: a bar per peak.
    const std::vector<QRectF> bars = WaveformView::bars(peaks, 2, 1, 100, 20);
    ASSERT_EQ(bars.size(), 50u);
    EXPECT_DOUBLE_EQ(bars[0].height(), 18);
    EXPECT_DOUBLE_EQ(bars[0].top(), 1);
    EXPECT_DOUBLE_EQ(bars[0].width(), 1.2);
    EXPECT_DOUBLE_EQ(bars[1].left(), 2);
    EXPECT_NEAR(bars[1].height(), 20 * 0.1 * 0.9, 1e-6);  // peaks are 32-bit floats
    EXPECT_DOUBLE_EQ(bars[10].height(), 1);  // peak 110 is silent: a 1-point bar
    // A silent stretch still shows 1-point bars; past the peaks nothing.
    EXPECT_DOUBLE_EQ(WaveformView::bars(std::vector<float>(50, 0), 0, 1, 10, 20)[0].height(), 1);
    EXPECT_TRUE(WaveformView::bars(peaks, 10, 1, 100, 20).empty());
    EXPECT_TRUE(WaveformView::bars({}, 0, 1, 100, 20).empty());
}

TEST(LevelLine, RunsAlongTheTopAndDropsWithTheGain) {
    Clip clip;
    clip.start = 2;
    clip.duration = 4;
    clip.volume = 0.8;
    LevelLine line{{{2, 0.8}, {4, 0.4}, {6, 0.008}}, clip};
    const std::vector<QPointF> corners = line.corners(200, 48);
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_DOUBLE_EQ(corners[0].x(), 0);
    EXPECT_DOUBLE_EQ(corners[0].y(), 4);
    EXPECT_DOUBLE_EQ(corners[1].x(), 100);
    // Half the clip's volume: -6.02 dB, about a fifth of the way down.
    EXPECT_NEAR(corners[1].y(), 4 + 40 * (20 * std::log10(0.5) / -30), 1e-9);
    EXPECT_NEAR((corners[1].y() - 4) / 40, 0.2, 0.001);
    EXPECT_DOUBLE_EQ(corners[2].y(), 44);  // -40 dB: the bottom

    EXPECT_TRUE((LevelLine{{{2, 0.8}}, clip}).corners(200, 48).empty());
    clip.duration = 0;
    EXPECT_TRUE((LevelLine{{{2, 0.8}, {4, 0.4}}, clip}).corners(200, 48).empty());

    QImage canvas(200, 48, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    line.paint(painter, QRectF(0, 0, 200, 48));
    painter.end();
    // Halfway to the second corner the line is near y = 8; far below it nothing is drawn.
    int brightest = 0;
    for (int y = 6; y <= 10; ++y) brightest = std::max(brightest, qRed(canvas.pixel(50, y)));
    EXPECT_GT(brightest, 100);
    EXPECT_EQ(qRed(canvas.pixel(50, 30)), 0);
}

}  // namespace
}  // namespace pelmora
