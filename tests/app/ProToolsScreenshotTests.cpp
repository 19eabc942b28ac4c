// The raster tools as a person meets them: the real pelmora on a virtual X display with a
// saved page holding a white picture. Ctrl+P opens the Pro column, a click selects the
// picture, "b" takes the brush, and a drag paints across the picture: the stroke shows while
// the button is still down, and stays once committed. Select › All Pixels then shows the
// marching ants around the picture. Places are read from the same window laid out off screen
// in this process at the same size; screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QBuffer>
#include <QImage>
#include <QMenuBar>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageView.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class ProToolsOnXvfb : public testing::UiTest {};

TEST_F(ProToolsOnXvfb, CtrlPThenBPaintsLiveAndAllPixelsShowsTheAnts) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor teal(20, 150, 140);
    const QColor brushBlue(96, 165, 250);
    QImage white(600, 600, QImage::Format_ARGB32);
    white.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    white.save(&buffer, "PNG");
    const std::optional<Asset> asset = app->getLibrary().addData(
        std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "White", "png",
        AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Painted");
    Design& page = project.designs.mutableAt(0);
    page.background = Fill::color(RGBA{20 / 255.0, 150 / 255.0, 140 / 255.0, 1});
    ImageContent content;
    content.assetID = asset->id;
    const Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                        {{140, 275}, {800, 800}});
    page.layers = {picture};
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(teal);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the picture and the Select menu stand at the window's smallest size, Pro open.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    editor.setShowsPro(true);
    settle();
    editor.setSelection({picture.id});
    settle();
    auto* pageView = mainWindow().findChild<PageView*>();
    ASSERT_TRUE(pageView);
    const auto toWindow = [&](double x, double y) {
        return pageView->mapTo(&mainWindow(), pageView->toView(Point{x * pageView->zoom(), y * pageView->zoom()})
                                                  .toPoint());
    };
    const QPoint strokeFrom = toWindow(240, 675), strokeTo = toWindow(840, 675);
    const QRect pictureBox(toWindow(140, 275), toWindow(940, 1075));
    // With pixels selected the selection bar floats above the canvas and the fitted page steps
    // clear of it, so the ants run where the picture stands then.
    editor.selectAllPixels();
    settle();
    const QRect selectedBox(toWindow(140, 275), toWindow(940, 1075));
    editor.setPixelSelection(std::nullopt);
    settle();
    QMenuBar* bar = mainWindow().findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QPoint selectMenu;
    for (QAction* action : bar->actions())
        if (action->text().remove('&') == "Select")
            selectMenu = bar->mapTo(&mainWindow(), bar->actionGeometry(action).center());
    ASSERT_FALSE(selectMenu.isNull());
    editor.setShowsPro(false);
    settle();
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot()});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The editor is up once the canvas shows the white picture on the teal page (Pro closed: the
    // canvas is wider than where the picture stands with Pro open, measured above). A click that
    // a loaded machine lost (the window still settling at its new size) is given once more.
    const QRect window(QPoint(0, 0), smallest);
    ASSERT_TRUE(run.openCardAtSize(
        smallest, {teal, 24, QRect(0, 0, 1480, 920), {61, 61}},
        [&] {
            return testing::countNear(screen, Qt::white, 2, window) > 20000 &&
                   testing::countNear(screen, teal, 24, window) > 50000;
        },
        2, std::chrono::seconds(45)))
        << run.error() << " " << testing::saveShot(screen, "xvfb-pro-not-opened").string();

    // Ctrl+P opens the column; a click selects the picture; "b" takes the brush.
    ASSERT_TRUE(run.send("key ctrl+p"));
    run.waitForChange({}, std::chrono::seconds(20));
    ASSERT_TRUE(run.click(pictureBox.center()));
    run.waitForChange({}, std::chrono::seconds(10));
    ASSERT_TRUE(run.send("key b"));
    run.waitForChange({}, std::chrono::seconds(10));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-brush-chosen");

    // The drag, grabbed while the button is still down.
    std::string press = "mousemove " + testing::xdotoolPoint(strokeFrom) + " mousedown 1";
    for (int i = 1; i <= 12; ++i) {
        const QPoint step = strokeFrom + (strokeTo - strokeFrom) * i / 12;
        press += " mousemove " + testing::xdotoolPoint(step) + " sleep 0.03";
    }
    ASSERT_TRUE(run.send(press));
    const QRect band(strokeFrom.x(), strokeFrom.y() - 30, strokeTo.x() - strokeFrom.x(), 60);
    EXPECT_TRUE(run.waitUntil(
        [&] { return testing::countNear(screen, brushBlue, 30, band) > band.width() * 4; },
        std::chrono::seconds(20)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-brush-live");
    ASSERT_TRUE(run.send("mouseup 1"));
    // The release shows no mark of its own: a moment for it to land, then a still screen.
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(800));
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-brush-committed");
    EXPECT_GT(testing::countNear(screen, brushBlue, 30, band), band.width() * 4);

    // Select › All Pixels: the ants run around the picture, black and white over the teal.
    const int windows = run.shownWindows();
    ASSERT_TRUE(run.click(selectMenu));
    ASSERT_TRUE(run.waitForMoreWindows(windows)) << "no Select menu";
    run.waitForStill();
    ASSERT_TRUE(run.send("key Down key Return"));
    const QRect above(selectedBox.left() + 20, selectedBox.top() - 4, selectedBox.width() - 40, 9);
    EXPECT_TRUE(run.waitUntil(
        [&] { return testing::countNear(screen, Qt::black, 40, above) > above.width() / 4; },
        std::chrono::seconds(20)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-ants");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
