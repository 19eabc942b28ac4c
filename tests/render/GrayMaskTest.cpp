/*
 * Checks grey mask bitmaps that are reached both as raw bytes and as a QImage over the same
 * memory. The tests cover that sharing, painting with QPainter straight onto the grey pixels, and
 * conversion to and from tightly packed rows. Positions are computed as row times width plus
 * column, which holds only while rows carry no padding.
 */
#include "render/GrayMask.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QPainter>
#include <QPainterPath>

namespace pelmora {
namespace {

TEST(GrayMask, ContextIsClearedPackedAndRefusesBadSizes) {
    auto context = makeGrayMaskContext(7, 3);
    ASSERT_TRUE(context);
    // A QImage that allocates its own 7-pixel grey rows pads them to 8 bytes; here the stride must
    // equal the width.
    EXPECT_EQ(context->rowBytes(), 7);
    EXPECT_EQ(context->image().bytesPerLine(), 7);
    EXPECT_EQ(context->image().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(context->image().constBits(), context->bits());
    for (int i = 0; i < 21; ++i) EXPECT_EQ(context->bits()[i], 0);

    // Row 1, column 2. The later write of 10 must show in image(), which shares the bytes, but not
    // in the copy taken by makeImage.
    context->bits()[7 + 2] = 200;
    const QImage copy = context->makeImage();
    context->bits()[7 + 2] = 10;
    EXPECT_EQ(copy.pixelColor(2, 1).red(), 200);
    EXPECT_EQ(context->image().pixelColor(2, 1).red(), 10);

    // Moving the context must leave its image pointing at the bytes the new owner holds.
    GrayMaskContext moved = std::move(*context);
    EXPECT_EQ(moved.image().constBits(), moved.bits());

    // 70000 x 70000 is 4.9e9 bytes, beyond what a 32-bit int can count.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {70000, 70000}}) {
        EXPECT_FALSE(makeGrayMaskContext(w, h)) << w << "x" << h;
    }
}

// QPainter must draw on the grey bitmap itself: same pixels as drawing in colour and reducing.
TEST(GrayMask, PainterOnGrayMatchesColourReduced) {
    auto context = makeGrayMaskContext(61, 47);
    ASSERT_TRUE(context);
    QImage colour(61, 47, QImage::Format_ARGB32_Premultiplied);
    // Opaque black matches the zeroed grey bitmap, so both drawings start from the same
    // background.
    colour.fill(Qt::black);
    auto draw = [](QPaintDevice* device) {
        QPainter painter(device);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.moveTo(3.3, 4.1);
        path.lineTo(55.7, 20.2);
        path.lineTo(10.5, 44.9);
        path.closeSubpath();
        painter.fillPath(path, Qt::white);
        QRadialGradient dab(QPointF(40, 30), 12);
        dab.setColorAt(0, QColor(255, 255, 255, 180));
        dab.setColorAt(0.8, QColor(255, 255, 255, 180));
        dab.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dab);
        painter.drawEllipse(QPointF(40, 30), 12, 12);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawRect(QRectF(5, 5, 8.5, 8.5));
    };
    draw(&context->image());
    draw(&colour);
    const QImage reduced = toGrayMask(colour);
    int worst = 0;
    for (int y = 0; y < 47; ++y) {
        for (int x = 0; x < 61; ++x) {
            worst = std::max(worst, std::abs(int(context->bits()[y * 61 + x]) -
                                             int(reduced.constScanLine(y)[x])));
        }
    }
    // Blending in grey and blending in colour before reducing may round differently, hence two
    // levels of slack.
    EXPECT_LE(worst, 2);
    // (20, 20) lies inside the triangle but clear of the dab and the dark square, so it stays full
    // white; (60, 46) is touched by no shape.
    EXPECT_EQ(context->bits()[20 * 61 + 20], 255);
    EXPECT_EQ(context->bits()[46 * 61 + 60], 0);
}

TEST(GrayMask, PackingAndConversion) {
    QImage padded(5, 2, QImage::Format_Grayscale8);
    // Without padding in the source, the packing check below would prove nothing.
    ASSERT_GT(padded.bytesPerLine(), 5);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) padded.scanLine(y)[x] = std::uint8_t(y * 10 + x);
    const PackedGray packed = packGrayMask(padded);
    ASSERT_NE(packed.bytes, nullptr);
    // Row 1, column 4 holds 1 * 10 + 4 = 14, found at index 9 only if the padding was dropped.
    EXPECT_EQ(packed.bytes[5 + 4], 14);
    const QImage back = grayMaskFromBytes(packed.bytes, 5, 2);
    EXPECT_EQ(back.constScanLine(1)[3], 13);

    QImage rgba(2, 1, QImage::Format_RGBA8888);
    rgba.setPixelColor(0, 0, QColor(255, 255, 255, 255));
    // White with zero alpha must give 0, so the conversion has to take alpha into account, not
    // colour alone.
    rgba.setPixelColor(1, 0, QColor(255, 255, 255, 0));
    const QImage gray = toGrayMask(rgba);
    EXPECT_EQ(gray.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(gray.constScanLine(0)[0], 255);
    EXPECT_EQ(gray.constScanLine(0)[1], 0);
    EXPECT_TRUE(toGrayMask(QImage()).isNull());
}

}  // namespace
}  // namespace pelmora
