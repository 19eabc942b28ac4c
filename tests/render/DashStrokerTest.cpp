#include "render/DashStroker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QPainterPathStroker>

#include "render/CoverageRaster.h"

namespace pelmora {
namespace {

constexpr int kSide = 200;
const float kWhite[4] = {1, 1, 1, 1};

QImage blank() {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The dashes as Qt's stroker makes them (pattern and offset in pen widths), flat ends, round
// joins: how dashed outlines were drawn before.
QImage qtDashes(const QPainterPath& path, double width, const QList<qreal>& pattern,
                double offset) {
    QImage image = blank();
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setDashPattern(pattern);
    stroker.setDashOffset(offset);
    CoverageRaster raster(image.rect());
    raster.addPath(stroker.createStroke(path), QTransform());
    raster.fillSolid(image, kWhite, 1, CoverageRaster::Blend::over);
    return image;
}

QImage ownDashes(const QPainterPath& path, double width, const QList<qreal>& pattern,
                 double offset) {
    QImage image = blank();
    std::vector<double> lengths;
    for (const qreal p : pattern) lengths.push_back(p * width);
    DashStroker dashes(lengths, offset * width);
    dashes.split(path);
    CoverageRaster raster(image.rect());
    dashes.addStroke(raster, width, QRectF(image.rect()));
    raster.fillSolid(image, kWhite, 1, CoverageRaster::Blend::over);
    return image;
}

TEST(DashStroker, DashesMatchQtsDashedStrokeByPixels) {
    QPainterPath line;
    line.moveTo(10.3, 20.7);
    line.lineTo(190.1, 150.2);
    QPainterPath corners;  // open, with a sharp and a shallow turn
    corners.moveTo(15, 180);
    corners.lineTo(100, 30.5);
    corners.lineTo(120.25, 170);
    corners.lineTo(185, 160);
    QPainterPath curve;
    curve.moveTo(12, 100);
    curve.cubicTo(60, -20, 140, 220, 188, 90);
    QPainterPath ellipse;  // closed curves
    ellipse.addEllipse(QRectF(20.5, 30.25, 150, 120));
    QPainterPath rectangle;  // closed, corners at every quarter
    rectangle.addRect(QRectF(30.5, 40.5, 131, 97));
    QPainterPath dots;  // many small closed subpaths, each restarting the pattern
    for (int i = 0; i < 5; ++i) dots.addEllipse(QPointF(30 + 35 * i, 100.4), 4 + 3 * i, 4 + 3 * i);

    struct Case {
        const char* name;
        const QPainterPath& path;
        double width;
        QList<qreal> pattern;
        double offset;
    };
    const Case cases[] = {
        {"line", line, 4, {3, 2}, 0},
        {"line offset", line, 4, {3, 2}, 1.3},
        {"line offset past a period", line, 2.5, {3, 2}, 7.7},
        {"corners", corners, 4, {3, 2}, 0},
        {"corners two dashes", corners, 3, {2.5, 2, 1, 1.5}, 0.4},
        {"curve", curve, 4, {3, 2}, 0},
        {"curve offset", curve, 6, {3, 2}, 2.2},
        {"ellipse", ellipse, 4, {3, 2}, 0},
        {"ellipse offset", ellipse, 1.5, {3, 2}, 0.6},
        {"rectangle", rectangle, 4, {3, 2}, 0},
        {"rectangle offset", rectangle, 5, {3, 2}, 4.1},
        {"dots", dots, 2, {3, 2}, 0},
    };
    for (const Case& c : cases) {
        const QImage expected = qtDashes(c.path, c.width, c.pattern, c.offset);
        const QImage actual = ownDashes(c.path, c.width, c.pattern, c.offset);
        long ink = 0, inked = 0, difference = 0, far = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int a = qAlpha(expected.pixel(x, y)), b = qAlpha(actual.pixel(x, y));
                ink += a;
                inked += a > 0 || b > 0;
                difference += std::abs(a - b);
                far += std::abs(a - b) > 48;
            }
        }
        EXPECT_GT(ink, 255 * 100) << c.name;
        // No dash moves: only edge pixels differ, by the joins' arcs and where Qt's outline
        // doubles over itself on the inside of tight turns.
        EXPECT_LT(double(difference) / double(ink), 0.03) << c.name;
        EXPECT_LT(double(far) / double(inked), 0.04) << c.name;
    }
}

void expectAt(const QPointF& actual, double x, double y) {
    EXPECT_NEAR(actual.x(), x, 1e-9);
    EXPECT_NEAR(actual.y(), y, 1e-9);
}

TEST(DashStroker, SplitsByArcLengthRestartingOnEverySubpath) {
    // A 100-long line and a 100-around square: on 30, off 20 from each start.
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(100, 0);
    path.addRect(QRectF(0, 10, 25, 25));
    DashStroker dashes({30, 20}, 0);
    dashes.split(path);
    const std::vector<QPointF>& p = dashes.points();
    const std::vector<std::size_t>& ends = dashes.ends();
    // The line: 0-30, 50-80; the square: 0-30 (round its first corner), 50-80 (round the third).
    ASSERT_EQ(ends.size(), 4u);
    expectAt(p[0], 0, 0);
    EXPECT_EQ(p[ends[0] - 1], QPointF(30, 0));
    EXPECT_EQ(p[ends[0]], QPointF(50, 0));
    EXPECT_EQ(p[ends[1] - 1], QPointF(80, 0));
    EXPECT_EQ(ends[2] - ends[1], 3u);  // start, corner, 5 down the second side
    EXPECT_EQ(p[ends[1]], QPointF(0, 10));
    EXPECT_EQ(p[ends[1] + 1], QPointF(25, 10));
    EXPECT_EQ(p[ends[2] - 1], QPointF(25, 15));
    EXPECT_EQ(p[ends[2]], QPointF(25, 35));
    EXPECT_EQ(p[ends[3] - 1], QPointF(0, 30));
}

TEST(DashStroker, APatternFarFinerThanItsPathDrawsThePathWhole) {
    // A stroke width near zero: 1e-7 on, 1e-7 off along 2000 pixels would be 1e10 dashes.
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(1000, 0);
    path.lineTo(1000, 1000);
    path.moveTo(0, 5);
    path.lineTo(30, 5);
    DashStroker fine({1e-7, 1e-7}, 0);
    fine.split(path);
    ASSERT_EQ(fine.ends().size(), 2u);
    EXPECT_EQ(fine.ends()[0], 3u);
    EXPECT_EQ(fine.points()[2], QPointF(1000, 1000));
    EXPECT_EQ(fine.points().back(), QPointF(30, 5));
    // At the limit the pattern still dashes: 1000 pixels are 1000 repeats of 0.5 on, 0.5 off.
    DashStroker coarse({0.5, 0.5}, 0);
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(1000, 0);
    coarse.split(line);
    EXPECT_EQ(coarse.ends().size(), 1000u);
}

}  // namespace
}  // namespace pelmora
