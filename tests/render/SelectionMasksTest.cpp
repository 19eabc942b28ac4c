/*
 * Checks mask operations on small Grayscale8 pictures whose expected bytes can be worked out by
 * hand, where 255 is fully selected and 0 is not selected. A typical test builds a mask with
 * grayOf and fillRect, runs an operation, asserts that the returned optional holds a value before
 * dereferencing it, and reads pixels back through at. Growing and shrinking are also compared with
 * OpenCV, and the PNG-writing fill and erase with the encoded results of their plain counterparts.
 * The tests share no state and can run in any order.
 */
#include "render/SelectionMasks.h"

#include <set>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <random>

#include "render/ImageEncoders.h"
#include "render/SelectionFiles.h"
#include "render/SelectionMode.h"

namespace pelmora {
namespace {

QImage grayOf(int w, int h, std::uint8_t value = 0) {
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(value);
    return mask;
}

// QRect's right and bottom are inclusive, so the loops run up to and including them: QRect(0, 0,
// 10, 10) writes columns and rows 0 to 9, and an empty rectangle writes nothing. There is no
// clipping; r has to lie inside the mask.
void fillRect(QImage& mask, QRect r, std::uint8_t value = 255) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) mask.scanLine(y)[x] = value;
}

// Widened to int so that a failure prints a number. The read goes through the row pointer because
// rows may be padded; x and y are not checked.
int at(const QImage& mask, int x, int y) {
    return mask.constScanLine(y)[x];
}

TEST(SelectionMode, FromModifiers) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        SelectionMode expected;
    };
    // Shift gives add, Alt gives subtract, and both together give intersect. With neither held,
    // the second argument comes back, also when Control is down.
    const Case cases[] = {
        {Qt::NoModifier, SelectionMode::subtract},
        {Qt::ShiftModifier, SelectionMode::add},
        {Qt::AltModifier, SelectionMode::subtract},
        {Qt::ShiftModifier | Qt::AltModifier, SelectionMode::intersect},
        {Qt::ControlModifier, SelectionMode::subtract},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromModifiers(c.modifiers, SelectionMode::subtract), c.expected)
            << c.modifiers.toInt();
    EXPECT_EQ(fromModifiers(Qt::NoModifier, SelectionMode::replace), SelectionMode::replace);
    EXPECT_EQ(parseRawValue<SelectionMode>("intersect"), SelectionMode::intersect);
    EXPECT_FALSE(parseRawValue<SelectionMode>("Add"));
}

TEST(SelectionMode, CombineTable) {
    QImage oldMask = grayOf(3, 1);
    oldMask.scanLine(0)[0] = 200, oldMask.scanLine(0)[1] = 100, oldMask.scanLine(0)[2] = 255;
    QImage newMask = grayOf(3, 1);
    newMask.scanLine(0)[0] = 50, newMask.scanLine(0)[1] = 255, newMask.scanLine(0)[2] = 51;
    const QImage other = grayOf(4, 1, 77);
    struct Case {
        SelectionMode mode;
        std::array<int, 3> matched;     // old and new of one size
        std::optional<int> mismatched;  // old of another size: first pixel, or none
        std::optional<int> noOld;
    };
    // Add takes the larger value and intersect the smaller: 200 with 50 gives 200 and 50, not a
    // sum or a product. Subtract scales the old value by what the new one leaves: 200 x (255 - 50)
    // / 255 = 160.8, stored as 161. An old mask that is absent or of another size is ignored:
    // subtract then has nothing to take from and gives none, while the other modes give the new
    // mask.
    const Case cases[] = {
        {SelectionMode::replace, {50, 255, 51}, 50, 50},
        {SelectionMode::add, {200, 255, 255}, 50, 50},
        {SelectionMode::subtract, {161, 0, 204}, std::nullopt, std::nullopt},
        {SelectionMode::intersect, {50, 100, 51}, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(getRawValue(c.mode)));
        const auto matched = combine(c.mode, oldMask, newMask);
        ASSERT_TRUE(matched);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(*matched, x, 0), c.matched[x]) << x;
        const auto mismatched = combine(c.mode, other, newMask);
        ASSERT_EQ(mismatched.has_value(), c.mismatched.has_value());
        if (mismatched) {
            EXPECT_EQ(mismatched->size(), newMask.size());
            EXPECT_EQ(at(*mismatched, 0, 0), *c.mismatched);
        }
        const auto noOld = combine(c.mode, std::nullopt, newMask);
        ASSERT_EQ(noOld.has_value(), c.noOld.has_value());
        if (noOld) {
            EXPECT_EQ(at(*noOld, 0, 0), *c.noOld);
        }
        EXPECT_FALSE(combine(c.mode, oldMask, QImage()));
    }
}

TEST(SelectionMasks, ModifyingMasks) {
    // A square touching the left and top border.
    QImage mask = grayOf(40, 30);
    fillRect(mask, QRect(0, 0, 10, 10));

    const auto expanded = expandMask(mask, 3);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(at(*expanded, 0, 0), 255);
    EXPECT_EQ(at(*expanded, 0, 12), 255);  // flush with the border, grown by 3
    EXPECT_EQ(at(*expanded, 12, 0), 255);
    EXPECT_EQ(at(*expanded, 13, 0), 0);
    EXPECT_EQ(at(*expanded, 0, 13), 0);

    const auto full = makeFullMask(40, 30);
    ASSERT_TRUE(full);
    // Everything beyond the picture counts as unselected, so even a full mask shrinks from its
    // borders: 40 - 2 x 4 = 32 wide and 30 - 2 x 4 = 22 high.
    const auto contracted = contractMask(*full, 4);
    ASSERT_TRUE(contracted);
    EXPECT_EQ(findMaskBounds(*contracted), QRect(4, 4, 32, 22));

    // Zero is a valid amount for all five and gives back an equal mask, not none.
    for (auto op : {expandMask, contractMask, featherMask, smoothMask, borderMask}) {
        const auto same = op(mask, 0);
        ASSERT_TRUE(same);
        EXPECT_EQ(*same, mask);
    }

    // A one-pixel spike off a block: smoothing removes it and leaves only 0 and 255.
    QImage spiky = grayOf(40, 30);
    fillRect(spiky, QRect(5, 5, 20, 20));
    spiky.scanLine(15)[25] = 255;
    const auto smooth = smoothMask(spiky, 4);
    ASSERT_TRUE(smooth);
    EXPECT_EQ(at(*smooth, 25, 15), 0);
    EXPECT_EQ(at(*smooth, 15, 15), 255);
    std::set<int> values;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) values.insert(at(*smooth, x, y));
    EXPECT_EQ(values, (std::set<int>{0, 255}));

    const auto feathered = featherMask(mask, 6);
    ASSERT_TRUE(feathered);
    // Column 9 is the last selected one, right beside the edge, where blurring mixes roughly equal
    // parts of 255 and 0.
    EXPECT_GT(at(*feathered, 9, 5), 100);
    EXPECT_LT(at(*feathered, 9, 5), 200);
    EXPECT_LT(at(*feathered, 0, 0), 255);  // black beyond the picture bleeds in
    EXPECT_EQ(at(*feathered, 30, 25), 0);

    // Border 10 around a rectangle: a ring from 5 inside to 5 outside its edge.
    QImage rect = grayOf(80, 60);
    fillRect(rect, QRect(20, 20, 40, 20));
    const auto ring = borderMask(rect, 10);
    ASSERT_TRUE(ring);
    EXPECT_EQ(at(*ring, 40, 30), 0);    // the middle
    EXPECT_EQ(at(*ring, 40, 24), 255);  // rows 15 to 24: 5 each side of the top edge at 20
    EXPECT_EQ(at(*ring, 40, 25), 0);
    EXPECT_EQ(at(*ring, 40, 20), 255);
    EXPECT_EQ(at(*ring, 40, 15), 255);  // 5 outside
    EXPECT_EQ(at(*ring, 40, 14), 0);
    EXPECT_EQ(findMaskBounds(*ring), QRect(15, 15, 50, 30));
}

// Grey masks of speckles and blocks, grown and shrunk by discs of whole and fractional radii,
// against OpenCV's dilation and erosion with the same disc.
TEST(SelectionMasks, MorphologyMatchesADiscFilter) {
    // The fixed seed gives the same speckles on each run, since the C++ standard defines mt19937's
    // output sequence.
    std::mt19937 random(7);
    QImage mask = grayOf(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) mask.scanLine(y)[x] = random() % 5 == 0 ? random() % 256 : 0;
    fillRect(mask, QRect(0, 10, 12, 9), 200);
    for (double r : {1.0, 2.5, 3.0, 6.7, 30.0}) {
        SCOPED_TRACE(r);
        // Whole offsets beyond floor(r) cannot lie in the disc. For r = 2.5 the reach is 2 and the
        // kernel 5 x 5: offset (2, 1) has 5 against 6.25 and is in, (2, 2) has 8 and is out.
        const int reach = int(std::floor(r));
        cv::Mat disc(2 * reach + 1, 2 * reach + 1, CV_8UC1, cv::Scalar(0));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (dx * dx + dy * dy <= r * r) disc.at<std::uint8_t>(dy + reach, dx + reach) = 1;
        // Wraps the mask's own bytes without copying, so mask must stay alive and unchanged while
        // source is used. The stride is needed because QImage pads rows to four bytes: 37 pixels
        // take 40.
        const cv::Mat source(23, 37, CV_8UC1, mask.bits(), std::size_t(mask.bytesPerLine()));
        cv::Mat grown, shrunk;
        // Replicating the border adds nothing here: an edge pixel is nearer to the disc's centre
        // than its copies outside, so a disc that covers a copy covers the pixel too.
        cv::dilate(source, grown, disc, {-1, -1}, 1, cv::BORDER_REPLICATE);
        // Zeros beyond the border make the erosion eat in from the edges, as contractMask does. At
        // radius 30 no pixel survives, since in 23 rows none is more than 12 from the outside.
        cv::erode(source, shrunk, disc, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        const auto expanded = expandMask(mask, r);
        const auto contracted = contractMask(mask, r);
        ASSERT_TRUE(expanded && contracted);
        int grownOff = 0, shrunkOff = 0;
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 37; ++x) {
                grownOff += at(*expanded, x, y) != grown.at<std::uint8_t>(y, x);
                shrunkOff += at(*contracted, x, y) != shrunk.at<std::uint8_t>(y, x);
            }
        }
        EXPECT_EQ(grownOff, 0);
        EXPECT_EQ(shrunkOff, 0);
    }
}

TEST(SelectionMasks, MakingAndMeasuring) {
    QImage mask = grayOf(10, 8);
    mask.scanLine(2)[3] = 127;
    EXPECT_FALSE(findMaskBounds(mask));
    // A pixel counts as selected from 128 up, so this one alone sets the bounds; the 127s at (3,
    // 2) and (6, 1) do not widen them.
    mask.scanLine(5)[7] = 128;
    mask.scanLine(1)[6] = 127;
    EXPECT_EQ(findMaskBounds(mask), QRect(7, 5, 1, 1));

    const auto inverted = invertMask(mask);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(at(*inverted, 7, 5), 127);
    EXPECT_EQ(at(*inverted, 0, 0), 255);
    EXPECT_FALSE(makeFullMask(0, 5));
    EXPECT_FALSE(makeFullMask(20000, 5));

    QImage picture(4, 1, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    picture.setPixelColor(1, 0, QColor(10, 20, 30, 255));
    picture.setPixelColor(2, 0, QColor(10, 20, 30, 100));
    const auto alpha = maskFromAlpha(picture);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(at(*alpha, 0, 0), 0);
    EXPECT_EQ(at(*alpha, 1, 0), 255);
    EXPECT_EQ(at(*alpha, 2, 0), 100);

    EXPECT_FALSE(makePolygonMask({{1, 1}, {8, 8}}, 10, 10));
    // A figure eight whose loops overlap: the overlap stays filled under the winding rule.
    const std::vector<QPointF> crossing = {{2, 2},   {30, 2},  {30, 30}, {10, 30},
                                           {10, 10}, {20, 10}, {20, 20}, {2, 20}};
    // Around (15, 15) the path winds twice: a ray to the right crosses the edges at x = 20 and x =
    // 30, both running down. The winding number 2 fills it, where an even-odd rule would leave a
    // hole. (5, 5) lies in a single loop.
    const auto lasso = makePolygonMask(crossing, 32, 32);
    ASSERT_TRUE(lasso);
    EXPECT_EQ(at(*lasso, 15, 15), 255);
    EXPECT_EQ(at(*lasso, 5, 5), 255);
    EXPECT_EQ(at(*lasso, 31, 31), 0);

    const Image lit = Image::constant({1, 1, 1, 0.5f}).cropped(ImageRect::make(0, 0, 3, 2));
    // The 3 x 2 image sits at the origin and covers columns 0 to 2 of the mask's bottom two rows.
    // Opacity 0.5 becomes 127.5, hence 128 give or take 1.
    const auto rendered = renderMask(lit, 5, 4);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->size(), QSize(5, 4));
    EXPECT_NEAR(at(*rendered, 0, 3), 128, 1);  // y up in the image: its rows sit at the bottom
    EXPECT_EQ(at(*rendered, 4, 0), 0);
    EXPECT_FALSE(renderMask(lit, 0, 4));
}

TEST(SelectionMasks, WandAndOutline) {
    QImage picture(20, 10, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(QColor(200, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) picture.setPixelColor(x, y, QColor(0, 0, 200));
    // Start points beyond the picture are brought back onto it, so all three select the red left
    // half. Writing std::pair once fixes the element type for the braced entries after it.
    for (auto [x, y] : {std::pair{-50.0, 4.0}, {3.9, -2.0}, {0.5, 1e9}}) {
        const auto wand = makeMagicWandMask(picture, 10, true, x, y);
        ASSERT_TRUE(wand) << x << "," << y;
        EXPECT_EQ(findMaskBounds(*wand), QRect(0, 0, 10, 10));
    }
    const auto right = makeMagicWandMask(picture, 10, false, 1e6, 5);
    ASSERT_TRUE(right);
    EXPECT_EQ(findMaskBounds(*right), QRect(10, 0, 10, 10));

    QImage corners = grayOf(4, 4);
    // The two pixels share just the corner point (2, 2) and are traced as two closed unit squares,
    // not as one contour that touches itself there.
    corners.scanLine(1)[1] = 255;
    corners.scanLine(2)[2] = 255;
    const QPainterPath outline = traceMaskOutline(corners);
    const QList<QPolygonF> contours = outline.toSubpathPolygons();
    ASSERT_EQ(contours.size(), 2);
    std::set<std::pair<double, double>> boxes;
    for (const QPolygonF& contour : contours) {
        EXPECT_EQ(contour.boundingRect().size(), QSizeF(1, 1));
        boxes.insert({contour.boundingRect().x(), contour.boundingRect().y()});
    }
    EXPECT_EQ(boxes, (std::set<std::pair<double, double>>{{1, 1}, {2, 2}}));
    EXPECT_TRUE(traceMaskOutline(grayOf(5, 5)).isEmpty());
}

TEST(SelectionMasks, ApplyingToPictures) {
    QImage picture(4, 2, QImage::Format_RGBA8888);
    picture.fill(QColor(100, 150, 200, 255));
    QImage mask = grayOf(4, 2);
    mask.scanLine(0)[0] = 255;
    mask.scanLine(0)[1] = 128;

    // Each channel moves towards the fill by mask / 255. At 128 that is 0.502: red 100 + 155 x
    // 0.502 = 178, green 150 x 0.498 = 75.
    const auto filled = fillSelection(picture, mask, 1, 0, 0, 1);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(filled->pixelColor(0, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(filled->pixelColor(2, 0), QColor(100, 150, 200, 255));
    EXPECT_NEAR(filled->pixelColor(1, 0).red(), 178, 1);
    EXPECT_NEAR(filled->pixelColor(1, 0).green(), 75, 1);
    EXPECT_FALSE(fillSelection(picture, mask, std::nan(""), 0, 0, 1));

    // Erasing keeps the share of alpha the mask leaves, 255 - 128 = 127; extractSelection below
    // keeps the opposite share, 128.
    const auto erased = eraseSelection(picture, mask);
    ASSERT_TRUE(erased);
    EXPECT_EQ(erased->pixelColor(0, 0).alpha(), 0);
    EXPECT_NEAR(erased->pixelColor(1, 0).alpha(), 127, 1);
    EXPECT_EQ(erased->pixelColor(3, 1), QColor(100, 150, 200, 255));

    const auto extracted = extractSelection(picture, mask);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->pixelColor(0, 0), QColor(100, 150, 200, 255));
    EXPECT_NEAR(extracted->pixelColor(1, 0).alpha(), 128, 1);
    EXPECT_EQ(extracted->pixelColor(3, 1).alpha(), 0);
    // A smaller mask leaves the pixels beyond it unselected.
    const auto partial = extractSelection(picture, grayOf(1, 1, 255));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->pixelColor(0, 0).alpha(), 255);
    EXPECT_EQ(partial->pixelColor(1, 0).alpha(), 0);
    EXPECT_FALSE(extractSelection(QImage(), mask));

    QImage scene(24, 24, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) scene.setPixelColor(x, y, QColor(40 + x, 90, 60 + y));
    // With everything selected there is no pixel left to fill from, so the result is none.
    EXPECT_FALSE(inpaintSelection(scene, grayOf(24, 24, 255)));
    QImage hole = grayOf(24, 24);
    fillRect(hole, QRect(10, 10, 3, 3));
    const auto inpainted = inpaintSelection(scene, hole);
    ASSERT_TRUE(inpainted);
    EXPECT_EQ(inpainted->pixelColor(0, 0), scene.pixelColor(0, 0));
    EXPECT_NEAR(inpainted->pixelColor(11, 11).green(), 90, 2);
}

struct FillFile {
    const char* label;
    QImage::Format format;
    QRect hole;  // empty: everything selected, which nothing can fill
};

// The stored file of a fill or an erase, most of it made while the fill runs, is the one
// encodePNG makes of the finished picture. 1000 rows of 600 pixels are PNG bands of 436 rows.
TEST(SelectionMasksTest, SelectionFilesAreTheFilesOfTheFinishedPictures) {
    QImage scene(600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < scene.height(); ++y) {
        // qRgb sets alpha to 255, so the values are valid in a premultiplied format too. The
        // colours change with the row, so rows stored in the wrong place would show in the file.
        auto* row = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x)
            row[x] = qRgb((x * 7 + y) % 256, (x / 3 + y * 5) % 256, (x ^ y) % 256);
    }
    // The bands hold rows 0 to 435, 436 to 871 and 872 to 999. The hole at rows 600 to 619 stays
    // within the second, the one at 425 to 448 spans the first boundary, and the converted one at
    // 860 to 889 spans the second.
    const FillFile cases[] = {
        {"inside a band", QImage::Format_ARGB32_Premultiplied, QRect(200, 600, 30, 20)},
        {"across a band boundary", QImage::Format_ARGB32_Premultiplied, QRect(100, 425, 24, 24)},
        {"the first row of a band", QImage::Format_ARGB32_Premultiplied, QRect(300, 436, 16, 1)},
        {"the picture's edge", QImage::Format_ARGB32_Premultiplied, QRect(0, 990, 40, 10)},
        {"converted for the fill", QImage::Format_RGB32, QRect(50, 860, 20, 30)},
        {"everything", QImage::Format_ARGB32_Premultiplied, QRect()},
    };
    for (const FillFile& c : cases) {
        const QImage picture = scene.convertToFormat(c.format);
        QImage mask = grayOf(600, 1000, c.hole.isEmpty() ? 255 : 0);
        if (!c.hole.isEmpty()) fillRect(mask, c.hole);
        const std::optional<QImage> filled = inpaintSelection(picture, mask);
        const std::optional<std::string> file = inpaintSelectionToPNG(picture, mask);
        ASSERT_EQ(file.has_value(), filled.has_value()) << c.label;
        if (filled) {
            EXPECT_EQ(file, encodePNG(*filled)) << c.label;
        }
        // Erasing needs no surroundings, so unlike the fill it has to succeed with everything
        // selected.
        const std::optional<QImage> erased = eraseSelection(picture, mask);
        ASSERT_TRUE(erased) << c.label;
        EXPECT_EQ(eraseSelectionToPNG(picture, mask), encodePNG(*erased)) << c.label;
    }
}

}  // namespace
}  // namespace pelmora
