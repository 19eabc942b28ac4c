// The photo editor as a person meets it: the real pelmora on a virtual X display with a saved
// page holding one picture (red on the left, blue on the right), opened by its card. A
// double-click on the picture opens the photo editor in the left column; a tap on the "Noir"
// look turns the picture grey on the canvas. The places to click are read from the same window
// laid out off screen in this process at the same size; screens are grabbed to PNGs
// (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QBuffer>
#include <QImage>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/frame/EditorViews.h"
#include "ui/image/FilterStrip.h"
#include "ui/image/ImageEditPanel.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class PhotoEditorOnXvfb : public testing::UiTest {};

TEST_F(PhotoEditorOnXvfb, ADoubleClickOpensThePhotoEditorAndALookChangesTheCanvas) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    installEditorViews();
    const QColor red(230, 30, 30), blue(30, 50, 230);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(red);
    for (int y = 0; y < 600; ++y)
        for (int x = 400; x < 800; ++x) picture.setPixelColor(x, y, blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    const std::optional<Asset> asset = app->getLibrary().addData(
        bytes.toStdString(), AssetKind::image, "Beach", "png", AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1080}, "square.grid.3x3", false}, "Photo day");
    ImageContent image;
    image.assetID = asset->id;
    const Layer layer = ProjectEditor::makePlainLayer("Beach", LayerContent::image(image),
                                                      {{140, 240}, {800, 600}});
    project.designs.mutableAt(0).layers.push_back(layer);
    // The page's green finds its card on the home screen.
    const QColor green(40, 200, 90);
    project.designs.mutableAt(0).background = Fill::color(RGBA{40 / 255.0, 200 / 255.0, 90 / 255.0, 1});
    QImage thumbnail(216, 216, QImage::Format_RGB32);
    thumbnail.fill(green);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the picture and the look stand in the window at this size.
    const QSize size(1400, 1150);
    mainWindow().resize(size);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    editor.setSelection({layer.id});
    editor.setImageEditLayerID(layer.id);
    settle();
    auto* panel = mainWindow().findChild<ImageEditPanel*>();
    ASSERT_TRUE(panel && panel->hasBody());
    testing::saveShot(grab(mainWindow()), "photo-editor-window-offscreen");
    QWidget* noirTile = panel->filterStrip()->tile("noir");
    ASSERT_TRUE(noirTile && noirTile->isVisible());
    const QPoint noir = noirTile->mapTo(&mainWindow(), noirTile->rect().center());
    ASSERT_LT(noir.y(), size.height() - 10) << "the look is below the window";
    auto* workspace = mainWindow().findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace);
    const QRect column(workspace->mapTo(&mainWindow(), workspace->placement().left.topLeft()),
                       workspace->placement().left.size());
    QWidget* canvasView = workspace->canvas();
    const QRect canvasArea(canvasView->mapTo(&mainWindow(), QPoint(0, 0)), canvasView->size());
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(),
                            {.preparedHome = MediaLibrary::storageRoot(), .screen = {1600, 1200}});
    ASSERT_TRUE(run.start()) << run.error();
    QImage& screen = run.screen;
    // The editor is up once the canvas shows the picture's blue half.
    const QRect window(QPoint(0, 0), size);
    QRect blueBox;
    ASSERT_TRUE(run.openCardAtSize(
        size, {green, 24, QRect(0, 0, 1600, 1200), {61, 61}},
        [&] {
            blueBox = testing::boundsNear(screen, blue, 24, canvasArea);
            return blueBox.width() > 150 && blueBox.height() > 150;
        },
        1, std::chrono::seconds(60)))
        << run.error();
    const QRect redBox = testing::boundsNear(screen, red, 24, canvasArea);
    ASSERT_GT(redBox.width(), 40);
    const int redBefore = testing::countNear(screen, red, 24, canvasArea);

    // A double-click on the picture opens the photo editor: its tiles' pink in the column.
    const QColor tilePink(236, 86, 204);
    const QPoint onPicture(redBox.center().x(), redBox.center().y());
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(onPicture) +
                         " click --repeat 2 --delay 60 1"));
    EXPECT_TRUE(run.waitFor(
        [&](const QImage& shot) { return testing::countNear(shot, tilePink, 40, column) > 150; },
        std::chrono::seconds(15)));
    testing::saveShot(screen.copy(window), "xvfb-photo-editor-open");

    // "Noir": the picture goes grey on the canvas.
    ASSERT_TRUE(run.click(noir));
    EXPECT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return testing::countNear(shot, red, 24, canvasArea) < redBefore / 20 &&
                   testing::countNear(shot, blue, 24, canvasArea) < 100;
        },
        std::chrono::seconds(15)));
    testing::saveShot(screen.copy(window), "xvfb-photo-editor-noir");
    // Where the red half was, a grey now.
    const QColor was = screen.pixelColor(onPicture);
    EXPECT_LE(std::abs(was.red() - was.green()) + std::abs(was.green() - was.blue()), 12)
        << was.name().toStdString();
    EXPECT_EQ(run.app().state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
