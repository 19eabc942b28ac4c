// The UI test's measures and texts: the frame luma over real BGRA buffers, the verdicts of the
// two picture checks (a missing frame never passes), the rebuild's trim, the decimal texts of
// the details and the report line.

#include <gtest/gtest.h>

#include <cstring>

#include <QImage>

#include "automation/SelfTest.h"
#include "automation/UITest.h"

namespace pelmora {
namespace {

TEST(UITestMeasures, FrameLumaReadsOnePixelInSixtyFour) {
    // A uniform grey: its own level.
    QImage grey(64, 48, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(128, 128, 128));
    EXPECT_NEAR(UITest::frameLuma(grey), 128.0 / 255.0, 1e-9);

    // Rows padded past their pixels (a buffer of 10 × 9 pixels in rows of 64 bytes): the padding
    // is never read, and only rows and columns 0 and 8 are.
    std::vector<uchar> bytes(64 * 9, 0xFF);
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 10; ++column) {
            uchar* pixel = bytes.data() + row * 64 + column * 4;
            const bool sampled = row % 8 == 0 && column % 8 == 0;
            // Blue, green, red, alpha: the sampled pixels pure green, the others black.
            pixel[0] = 0;
            pixel[1] = sampled ? 255 : 0;
            pixel[2] = 0;
            pixel[3] = 255;
        }
    const QImage padded(bytes.data(), 10, 9, 64, QImage::Format_ARGB32_Premultiplied);
    EXPECT_NEAR(UITest::frameLuma(padded), 0.7152, 1e-9);

    // Blue and red weigh as the luma of BT.709.
    QImage blue(16, 16, QImage::Format_ARGB32_Premultiplied);
    blue.fill(QColor(0, 0, 255));
    EXPECT_NEAR(UITest::frameLuma(blue), 0.0722, 1e-9);
    QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(255, 0, 0));
    EXPECT_NEAR(UITest::frameLuma(red), 0.2126, 1e-9);

    // Nothing to visit.
    EXPECT_EQ(UITest::frameLuma(QImage()), 0);
    EXPECT_EQ(UITest::frameLuma(QImage(0, 10, QImage::Format_ARGB32_Premultiplied)), 0);
}

TEST(UITestMeasures, APictureCheckWithoutAFrameFails) {
    struct Case {
        double before, after;
        bool redraws;
    };
    for (const Case& c : std::vector<Case>{{0.30, 0.50, true},
                                           {0.30, 0.34, false},
                                           {-1, 0.50, false},
                                           {0.30, -1, false},
                                           {-1, -1, false}})
        EXPECT_EQ(UITest::adjustRedrawsPaused(c.before, c.after), c.redraws)
            << c.before << " " << c.after;

    struct Slide {
        bool sameItem;
        double after, mid;
        bool follows;
    };
    for (const Slide& c : std::vector<Slide>{{true, 0.5, 0.2, true},
                                             {false, 0.5, 0.2, false},
                                             {true, 0.5, 0.45, false},
                                             {true, 0.5, -1, false},
                                             {true, -1, -1, false}})
        EXPECT_EQ(UITest::sliderFollowsLive(c.sameItem, c.after, c.mid), c.follows)
            << c.sameItem << " " << c.after << " " << c.mid;
}

TEST(UITestMeasures, TheRebuildTrimNeverGoesBelowHalfASecond) {
    EXPECT_DOUBLE_EQ(UITest::trimmedDuration(2.0), 1.7);
    EXPECT_DOUBLE_EQ(UITest::trimmedDuration(1.5), 1.2);
    EXPECT_DOUBLE_EQ(UITest::trimmedDuration(0.7), 0.5);
    EXPECT_DOUBLE_EQ(UITest::trimmedDuration(0.3), 0.5);
}

TEST(UITestMeasures, DetailsWriteTheShortestDecimalAndReportLinesTheirSeparator) {
    EXPECT_EQ(UITest::formatDecimal(540), "540.0");
    EXPECT_EQ(UITest::formatDecimal(1.8), "1.8");
    EXPECT_EQ(UITest::formatDecimal(8.0), "8.0");
    EXPECT_EQ(UITest::formatDecimal(0), "0.0");
    EXPECT_EQ(UITest::formatDecimal(-7), "-7.0");
    EXPECT_EQ(UITest::formatDecimal(0.1 + 0.2), "0.30000000000000004");

    EXPECT_EQ(SelfTest::formatReportLine("ui.cmd-1-design", true), "PASS ui.cmd-1-design");
    EXPECT_EQ(SelfTest::formatReportLine("mcp.render_frame", false, "0 bytes"),
              "FAIL mcp.render_frame \u00B7 0 bytes");
}

}  // namespace
}  // namespace pelmora
