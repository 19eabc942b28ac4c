// Refining a cut-out as a person meets it: the real pelmora on a virtual X display with a saved
// page holding a red disc on grey. A click selects the picture, "Remove BG" cuts the disc out,
// "Remove BG" again opens the refine panel beside the canvas, and a drag across the disc erases
// under the brush (the erased part turns to the faint ghost). Places are read from the same
// window laid out off screen in this process at the same size; screens are grabbed to PNGs
// (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/SubjectPictures.h"
#include "support/ui/UiTest.h"
#include "support/ui/XvfbSession.h"
#include "ui/design/PageView.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class CutoutRefineOnXvfb : public testing::UiTest {};

TEST_F(CutoutRefineOnXvfb, RemoveBGTwiceOpensTheRefinePanelAndADragErases) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor teal(20, 150, 140);
    const QImage disc = testing::makeDiscsPicture(800, 800, {{400, 400, 260}});
    const QColor discColour = disc.pixelColor(400, 400);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    disc.save(&buffer, "PNG");
    const std::optional<Asset> asset = app->getLibrary().addData(
        std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "Disc", "png",
        AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Cut out");
    Design& page = project.designs.mutableAt(0);
    page.background = Fill::color(RGBA{20 / 255.0, 150 / 255.0, 140 / 255.0, 1});
    ImageContent content;
    content.assetID = asset->id;
    const Layer picture = ProjectEditor::makePlainLayer("Disc", LayerContent::image(content),
                                                        {{140, 275}, {800, 800}});
    page.layers = {picture};
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(teal);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the picture and "Remove BG" stand at the window's smallest size.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    editor.setSelection({picture.id});
    settle();
    auto* pageView = mainWindow().findChild<PageView*>();
    ASSERT_TRUE(pageView);
    const auto toWindow = [&](double x, double y) {
        return pageView->mapTo(&mainWindow(),
                               pageView->toView(Point{x * pageView->zoom(), y * pageView->zoom()}).toPoint());
    };
    const QPoint strokeFrom = toWindow(300, 675), strokeTo = toWindow(780, 675);
    const QPoint discCentre = toWindow(540, 675);
    auto* removeButton = mainWindow().findChild<QAbstractButton*>("backgroundButton");
    ASSERT_TRUE(removeButton);
    ASSERT_TRUE(removeButton->isVisible());
    const QPoint removeBG = removeButton->mapTo(&mainWindow(), removeButton->rect().center());
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    const fs::path homeFolder = scratch / "home";
    fs::copy(MediaLibrary::storageRoot(), homeFolder, fs::copy_options::recursive);
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    const fs::path desktopFolders = scratch / "desktop";
    fs::create_directories(desktopFolders);
    fs::permissions(desktopFolders, fs::perms::owner_all, fs::perm_options::replace);
    QProcess& pelmora =
        display.start(PELMORA_APP_BINARY, {}, testing::desktopRunEnvironment(homeFolder, desktopFolders));
    ASSERT_TRUE(pelmora.waitForStarted(10000));

    QImage screen;
    QRect cardBox;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            if (screen.isNull()) return false;
            cardBox = testing::boundsNear(screen, teal, 24, QRect(0, 0, 1480, 920));
            return cardBox.width() > 60 && cardBox.height() > 60;
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(testing::sendXInput(display.display(), "search --onlyvisible --name '^Pelmora$' windowsize %@ " +
                                                           std::to_string(smallest.width()) + " " +
                                                           std::to_string(smallest.height())));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            if (screen.isNull()) return false;
            cardBox = testing::boundsNear(screen, teal, 24, QRect(QPoint(0, 0), smallest));
            return cardBox.width() > 60 && cardBox.height() > 60 &&
                   testing::countNear(screen, Qt::black, 2, QRect(smallest.width() + 2, 0, 100, 700)) > 60000;
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(cardBox.center()) + " click 1"));
    const QRect around(discCentre - QPoint(30, 30), QSize(60, 60));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, discColour, 12, around) > 2000;
        },
        std::chrono::seconds(60)));

    // A click selects the picture; "Remove BG" cuts the disc out (the grey goes).
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(discCentre) + " click 1"));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(600));
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(removeBG) + " click 1"));
    const QPoint corner = toWindow(170, 305);
    EXPECT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::colourNear(screen.pixelColor(corner), teal, 16);
        },
        std::chrono::seconds(60)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-cutout-removed");

    // Again: the refine panel opens over the canvas's leading side.
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(removeBG) + " click 1"));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1200));
    screen = display.grabScreen();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-cutout-refine-open");
    const QRect band(strokeFrom.x() + 20, strokeFrom.y() - 4, strokeTo.x() - strokeFrom.x() - 40, 9);
    const int before = testing::countNear(screen, discColour, 12, band);
    EXPECT_GT(before, band.width() * 6);

    // A drag across the disc erases under the brush.
    std::string drag = "mousemove " + testing::xdotoolPoint(strokeFrom) + " mousedown 1";
    for (int i = 1; i <= 16; ++i) {
        const QPoint step = strokeFrom + (strokeTo - strokeFrom) * i / 16;
        drag += " mousemove " + testing::xdotoolPoint(step) + " sleep 0.03";
    }
    drag += " mouseup 1";
    ASSERT_TRUE(testing::sendXInput(display.display(), drag));
    EXPECT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, discColour, 12, band) < before / 10;
        },
        std::chrono::seconds(30)));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1200));
    screen = display.grabScreen();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-cutout-refine-erased");
    EXPECT_LT(testing::countNear(screen, discColour, 12, band), before / 10);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
