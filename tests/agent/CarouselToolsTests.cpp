// The carousel tools' own limits, with the whole table's checked call on a real application
// model: the sheet of view_pages is bounded before any page is drawn.

#include <gtest/gtest.h>

#include "agent/CarouselTools.h"
#include "agent/CoreToolFixture.h"
#include "model/CarouselValues.h"
#include "templates/Carousel.h"

namespace pelmora {
namespace {

TEST(CarouselSheet, ColumnsAndSize) {
    const std::pair<std::size_t, int> columns[] = {{1, 1}, {3, 3}, {4, 4}, {8, 4}, {9, 5}, {40, 5}};
    for (const auto& [pages, expected] : columns)
        EXPECT_EQ(CarouselTools::sheetColumns(pages), expected) << pages;
    EXPECT_EQ(CarouselTools::sheetSize(3, 3, 521, 652), (std::pair{1611, 676}));
    EXPECT_EQ(CarouselTools::sheetSize(5, 12, 308, 385), (std::pair{1612, 1203}));
    // 110 rows of tall pages, 1612 x 61612 pixels: above 64 M.
    EXPECT_EQ(CarouselTools::sheetSize(5, 550, 308, 548), std::nullopt);
    EXPECT_EQ(CarouselTools::sheetSize(5, 0, 308, 548), std::nullopt);
    EXPECT_EQ(CarouselTools::sheetSize(5, 3, 0, 548), std::nullopt);
}

class CarouselToolTest : public testing::CoreToolTest {};

TEST_F(CarouselToolTest, ASheetAboveItsLimitFailsWithoutDrawing) {
    std::vector<CarouselScript::Slide> slides;
    for (int i = 0; i < 3; ++i) slides.push_back({Uuid::random(), "Page", ""});
    const std::vector<Design> three =
        Carousel::makeProject(slides, CarouselLook::bold, CarouselShape::tall, {}, {});
    Project project = Project::create(getFormat(CarouselShape::tall), "Many pages");
    // Forty pages each drawable alone (308 x 5419 pixels): 8 rows make a sheet of 1612 x 43460,
    // above 64 M pixels, so nothing is drawn.
    std::vector<Design> pages;
    for (int i = 0; i < 40; ++i) {
        Design page;
        page.size = Size{1080, 19000};
        pages.push_back(std::move(page));
    }
    project.designs = CowVector<Design>(std::move(pages));
    app->openEditor(project);
    const testing::ToolResult tooMany = call("view_pages");
    EXPECT_TRUE(tooMany.isError);
    EXPECT_EQ(tooMany.text, "Render failed");

    project.designs = CowVector<Design>(three);
    app->openEditor(project);
    const testing::ToolResult sheet = call("view_pages");
    ASSERT_FALSE(sheet.isError) << sheet.text;
    EXPECT_EQ(sheet.image.mediaType, "image/jpeg");
    const QImage decoded = QImage::fromData(
        reinterpret_cast<const uchar*>(sheet.image.bytes.data()), static_cast<int>(sheet.image.bytes.size()));
    // Three tall pages in a row, each 521 x 927.
    EXPECT_EQ(decoded.size(), QSize(1611, 951));
}

}  // namespace
}  // namespace pelmora
