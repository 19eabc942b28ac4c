// The 3D sample sheets: the grid's layout and labels, a cell whose render failed, the renders'
// labels in order, and the three sheets drawn by the real renderer at their sizes.

#include <gtest/gtest.h>

#include "automation/Sheets3D.h"
#include "render/Renderer3D.h"

namespace pelmora {
namespace {

// The sheets' background. qRgb gives full alpha, and the comparisons below are against sheets
// converted to RGB32, whose pixels read back with full alpha too.
const QRgb kGridGrey = qRgb(51, 54, 66);

// Counts the pixels in the area that differ from the colour in the least. QRect's bottom and right
// are the last row and column inside it, hence <=. The area must lie within the sheet.
int pixelsUnlike(const QImage& sheet, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += sheet.pixel(x, y) != colour;
    return count;
}

std::vector<std::string> labelsOf(const std::vector<Shots::SheetRender3D>& renders) {
    std::vector<std::string> labels;
    for (const Shots::SheetRender3D& render : renders) labels.push_back(render.label);
    return labels;
}

TEST(Sheets3D, TheGridPlacesPicturesAndLabelsAndAFailedCellKeepsOnlyItsLabel) {
    std::vector<Shots::GridItem> items;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
    for (int i = 0; i < 5; ++i) {
        // The pictures are far smaller than the 360-pixel cells, so the grid has to scale or
        // centre them; the tests read the middle of the cell.
        QImage picture(36, 36, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(colours[i]);
        items.push_back({"Cell " + std::to_string(i), picture});
    }
    // An item without a picture is what a failed render leaves. Its cell must stay plain grey
    // while its label is still drawn.
    items[2].picture.reset();
    const std::optional<QImage> sheet = Shots::drawLabelledGrid(items, 5, 360, 360);
    ASSERT_TRUE(sheet);
    const QImage grid = sheet->convertToFormat(QImage::Format_RGB32);
    // Five cells of 360 make 1800, and one row is 360 for the picture plus 28 for the label strip,
    // 388 in all.
    EXPECT_EQ(grid.size(), QSize(1800, 388));
    for (int i = 0; i < 5; ++i) {
        const QRect picture(360 * i, 0, 360, 360);
        const QRect strip(360 * i, 360, 360, 28);
        // Every label writes white text into its strip, and nothing past its box.
        EXPECT_GT(pixelsUnlike(grid, strip, kGridGrey), 40) << i;
        // The first 8 columns of the strip must stay empty, so a label may not run over from the
        // cell to its left.
        EXPECT_EQ(pixelsUnlike(grid, QRect(360 * i, 360, 8, 28), kGridGrey), 0) << i;
        if (i == 2)
            EXPECT_EQ(pixelsUnlike(grid, picture, kGridGrey), 0);
        else
            EXPECT_EQ(grid.pixel(picture.center()), colours[i].rgb()) << i;
    }

    // Two rows: the second row's cell starts under the first's strip.
    items.push_back({"Sixth", items[0].picture});
    // Six items in five columns need two rows of 50 + 28 = 78, which makes 156. The sixth cell
    // starts at y = 78, so its middle is at 78 + 25.
    const std::optional<QImage> two = Shots::drawLabelledGrid(items, 5, 100, 50);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), QSize(500, 156));
    EXPECT_EQ(QColor(two->pixel(50, 78 + 25)), QColor(Qt::red));

    // With no items, no columns or no width there is nothing to lay out, and the result is empty
    // rather than a null picture.
    EXPECT_FALSE(Shots::drawLabelledGrid({}, 5, 360, 360));
    EXPECT_FALSE(Shots::drawLabelledGrid(items, 0, 360, 360));
    EXPECT_FALSE(Shots::drawLabelledGrid(items, 5, 0, 360));
}

TEST(Sheets3D, TheRendersAreLabelledInTheirOrder) {
    const std::vector<std::string> primitives = labelsOf(Shots::makePrimitivesRenders());
    // The count is asserted first because the fixed indexes below reach up to 26.
    ASSERT_EQ(primitives.size(), 27u);
    EXPECT_EQ(primitives[0], "Cube");
    EXPECT_EQ(primitives[1], "Rounded cube");
    EXPECT_EQ(primitives[14], "Pill button");
    EXPECT_EQ(primitives[15], "Arrow");
    EXPECT_EQ(primitives[16], "3D text");
    EXPECT_EQ(primitives[17], "Plastic");
    EXPECT_EQ(primitives[26], "Candy");
    EXPECT_EQ(labelsOf(Shots::makeShowcaseRenders()),
              (std::vector<std::string>{"0.0 s", "0.4 s", "0.8 s", "1.2 s", "1.6 s", "2.0 s"}));
    const std::vector<std::string> meshes = labelsOf(Shots::makePictureMeshRenders(Uuid::random()));
    ASSERT_EQ(meshes.size(), 8u);
    EXPECT_EQ(meshes[0], "Inflate 0\u00B0");
    EXPECT_EQ(meshes[5], "Extrude 35\u00B0");
    EXPECT_EQ(meshes[7], "Extrude 150\u00B0");

    // The primitives take the editor's default material of their mesh.
    const auto renders = Shots::makePrimitivesRenders();
    EXPECT_EQ(renders[8].scene.objects[0].material.look, MaterialLook::glass);  // the gem
    // The distances are float literals carried over without arithmetic, so an exact comparison
    // holds.
    EXPECT_EQ(renders[0].scene.camera.distance, 3.2f);
    EXPECT_EQ(renders[16].scene.camera.distance, 2.6f);
    EXPECT_EQ(renders[20].scene.camera.distance, 2.4f);

    Object3D object;
    // Both helpers change what they are given in place, so each is tried on a default object.
    Seed::frontObject3D(object);
    EXPECT_TRUE(object.outline);
    EXPECT_EQ(object.scale.x, 1.5f);
    Scene3D scene;
    Seed::pullBackCamera3D(scene);
    EXPECT_EQ(scene.camera.distance, 5.2f);
}

TEST(Sheets3D, TheSheetsAreDrawnAtTheirSizesByTheRenderer) {
    // Without a working renderer no sheet can be drawn, so the test is skipped with the renderer's
    // own reason.
    if (Renderer3D::shared().failure()) GTEST_SKIP() << *Renderer3D::shared().failure();
    // With 0 or 20000 as the third argument there must be no picture at all.
    EXPECT_FALSE(Shots::render3D(Scene3D{}, 0, 0, 10));
    EXPECT_FALSE(Shots::render3D(Scene3D{}, 0, 20000, 10));

    const std::optional<QImage> primitives = Shots::drawPrimitivesSheet();
    ASSERT_TRUE(primitives);
    // 27 cells in 6 columns take 5 rows, the last with 3 cells: 6 × 300 = 1800 and 5 × (300 + 28)
    // = 1640.
    EXPECT_EQ(primitives->size(), QSize(1800, 1640));
    const QImage sheet = primitives->convertToFormat(QImage::Format_RGB32);
    // Each cell shows its object over the grey.
    for (int k = 0; k < 27; ++k)
        EXPECT_GT(pixelsUnlike(sheet, QRect(300 * (k % 6), 328 * (k / 6), 300, 300), kGridGrey),
                  1000)
            << k;

    const std::optional<QImage> showcase = Shots::drawShowcaseSheet();
    ASSERT_TRUE(showcase);
    // Six frames of 540 × 960 in 3 columns and 2 rows: 3 × 540 = 1620 and 2 × (960 + 28) = 1976.
    EXPECT_EQ(showcase->size(), QSize(1620, 1976));
    // These are the frames at 0.0 s and 0.4 s. If they were equal, the time would have no effect
    // on the drawing.
    EXPECT_NE(showcase->copy(0, 0, 540, 960), showcase->copy(540, 0, 540, 960));

    const std::optional<QImage> meshes = Shots::drawPictureMeshSheet(Uuid::random());
    ASSERT_TRUE(meshes);
    // Eight cells in 4 columns and 2 rows: 4 × 360 = 1440 and 2 × (360 + 28) = 776.
    EXPECT_EQ(meshes->size(), QSize(1440, 776));
}

}  // namespace
}  // namespace pelmora
