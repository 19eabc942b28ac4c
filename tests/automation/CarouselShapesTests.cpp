// The carousel's three shapes on one sheet: its size from the widest row, every page exactly
// its lone render at its place, the grey margins, and the empty carousel.

#include <gtest/gtest.h>

#include "automation/CarouselShapes.h"
#include "automation/DemoBrand.h"
#include "automation/DemoFilms.h"
#include "model/Design.h"
#include "render/RenderScope.h"
#include "templates/Carousel.h"

namespace pelmora {
namespace {

// Rebuilds the carousel sheet's layout by hand and compares it with the drawn sheet pixel by
// pixel. Each page is rendered alone, matched against its place on the sheet and marked in a mask;
// whatever the mask leaves unmarked must then be background. A second test checks colours with and
// without a brand, and the sheet drawn for no slides.
TEST(CarouselShapes, EachRowHoldsItsShapesPagesExactlyAsRenderedAloneOnTheGreySheet) {
    const CarouselScript& script = Seed::fiveMistakesScript();
    const QImage sheet = Shots::drawCarouselShapes(script.slides, CarouselLook::bold, {}, {})
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Height is 14 + 3 × (330 + 14) = 1046. Width comes from the square row: 14 + 7 × (330 + 14) =
    // 2422.
    EXPECT_EQ(sheet.size(), QSize(2422, 1046));

    const int rowTops[] = {14, 358, 702};
    int row = 0;
    // One bit per sheet pixel, 1 where a page lies. It must start cleared, as a new QImage holds
    // undefined pixels.
    QImage painted(sheet.size(), QImage::Format_Mono);
    painted.fill(0);
    for (CarouselShape shape :
         {CarouselShape::portrait, CarouselShape::tall, CarouselShape::square}) {
        const std::vector<Design> pages =
            Carousel::makeProject(script.slides, CarouselLook::bold, shape, {}, {});
        ASSERT_EQ(pages.size(), 7u);
        const RenderScope scope = RenderScope::init(pages, {});
        int x = 14;
        for (const Design& page : pages) {
            // The scale brings every shape to 330 px high, so only the widths differ between rows.
            const std::optional<QImage> alone =
                RenderScope::renderDesignAtScale(page, scope, 330 / page.size.height);
            ASSERT_TRUE(alone);
            ASSERT_EQ(alone->height(), 330);
            // QImage equality also compares the format, so both sides are brought to the same one.
            const QImage expected = alone->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QRect place(x, rowTops[row], expected.width(), expected.height());
            EXPECT_EQ(sheet.copy(place), expected) << "row " << row << " x " << x;
            // QRect's bottom() and right() are the last pixels inside, hence `<=`: a page at 14
            // covers rows 14 to 343.
            for (int py = place.top(); py <= place.bottom(); ++py)
                for (int px = place.left(); px <= place.right(); ++px) painted.setPixel(px, py, 1);
            x += expected.width() + 14;
        }
        // x already includes the gap after the last page, so in the widest row it lands on the
        // sheet's edge. The other rows end earlier.
        if (shape == CarouselShape::square) EXPECT_EQ(x, sheet.width());
        ++row;
    }
    // Everything no page covers is the generic grey.
    int off = 0;
    // Covers the gaps and the space right of the narrower rows. Counting gives one failure instead
    // of one per pixel.
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (!painted.pixelIndex(x, y) && sheet.pixel(x, y) != qRgb(51, 54, 66)) ++off;
    EXPECT_EQ(off, 0);
}

TEST(CarouselShapes, TheBrandReachesThePagesAndNoSlidesLeaveTheBareSheet) {
    const CarouselScript& script = Seed::fiveMistakesScript();
    const QImage plain = Shots::drawCarouselShapes(script.slides, CarouselLook::bold, {}, {});
    const QImage branded = Shots::drawCarouselShapes(script.slides, CarouselLook::bold,
                                                     Seed::makeCarouselDemoBrand(), {});
    // The first page starts at (14, 14), so (17, 17) is 3 px inside it.
    EXPECT_EQ(QColor(plain.pixel(17, 17)), QColor(36, 64, 240));
    EXPECT_EQ(QColor(branded.pixel(17, 17)), QColor(228, 87, 46));

    const QImage empty = Shots::drawCarouselShapes({}, CarouselLook::notes, {}, {});
    // Without pages only the left margin gives width, while the three rows keep their full height.
    EXPECT_EQ(empty.size(), QSize(14, 1046));
    EXPECT_EQ(empty.pixel(7, 500), qRgb(51, 54, 66));
}

}  // namespace
}  // namespace pelmora
