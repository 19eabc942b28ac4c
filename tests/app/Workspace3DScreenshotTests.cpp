// The 3D workspace as a person sees it: the real pelmora on a virtual X display with a saved
// portrait project kept in the 3D workspace. It opens on the empty state; "Spinning crown"
// adds a crown, selected, drawn with its outline. The places to click are measured on the same
// window laid out here at the same size; grabs are kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QImage>

#include "app/SavedProjectOnXvfb.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/AddPanel3D.h"
#include "ui/scene3d/CaptureSheet3D.h"
#include "ui/scene3d/EmptyScene3D.h"
#include "ui/scene3d/Viewport3D.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class Workspace3DOnXvfb : public testing::UiTest {};

// How many pixels of `area` differ between two grabs by more than a few levels.
int countChanged(const QImage& a, const QImage& b, QRect area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) > 24)
                ++changed;
        }
    return changed;
}

TEST_F(Workspace3DOnXvfb, TheEmptyWorkspaceAndASelectedCrown) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    MainWindow& window = mainWindow();
    Project project = Project::create(
        CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", true}, "Crown reel");
    project.workspace = Workspace::scene3D;
    ASSERT_TRUE(app->getProjects().save(project, QImage()));
    testing::drainBackgroundWork();
    app->getProjects().reload();
    settle();

    // Where the quick start and the picture stand in the window at its first size.
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    auto* viewport = window.findChild<Viewport3D*>();
    ASSERT_TRUE(viewport);
    ASSERT_TRUE(viewport->emptyState()->isVisible());
    QAbstractButton* crownButton = viewport->emptyState()->buttons()[0];
    const QPoint crownPoint = crownButton->mapTo(&window, crownButton->rect().center());
    const QRectF pictureInView = viewport->pictureRect();
    const QRect picture(viewport->mapTo(&window, pictureInView.topLeft().toPoint()),
                        pictureInView.size().toSize());
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    const std::optional<QPoint> cardPoint = testing::findSavedProjectCard(*app, window);
    ASSERT_TRUE(cardPoint) << "the saved project's card is not in sight";

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot(),
                                             .screen = MainWindow::defaultSize + QSize(0, 20),
                                             .window = MainWindow::defaultSize});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();
    auto click = [&](QPoint at) { return run.click(at); };
    QImage& screen = run.screen;
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return run.waitUntil(seen, std::chrono::seconds(seconds));
    };
    const QRect whole(QPoint(), MainWindow::defaultSize);
    ASSERT_TRUE(waitFor(
        [&] { return testing::countNear(screen, Theme::textPrimary(), 40, whole) > 200; }, 60))
        << run.output();
    run.waitForStill();
    const QImage homeScreen = screen;
    ASSERT_TRUE(click(*cardPoint));
    // The workspace is up once the picture's area no longer shows the home page.
    ASSERT_TRUE(waitFor([&] { return countChanged(homeScreen, screen, picture) > picture.width() * picture.height() / 3; },
                        90))
        << testing::saveShot(screen, "xvfb-3d-not-opened").string();
    run.waitForStill();
    const QImage empty = screen;
    testing::saveShot(empty, "xvfb-3d-empty-workspace");

    ASSERT_TRUE(click(crownPoint));
    // The crown is drawn, selected, over the checkerboard where the empty state stood.
    const QRect middle = picture.adjusted(picture.width() / 4, picture.height() / 4,
                                          -picture.width() / 4, -picture.height() / 4);
    EXPECT_TRUE(waitFor([&] { return countChanged(empty, screen, middle) > 2000; }, 60))
        << testing::saveShot(screen, "xvfb-3d-no-crown").string();
    run.waitForStill();
    testing::saveShot(screen, "xvfb-3d-selected-crown");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
    pelmora.terminate();
    EXPECT_TRUE(pelmora.waitForFinished(60000));
}

// The capture sheet is a window of its own, placed by the window manager: with the main window
// brought down to its smallest size it stands whole over it, at least at the size its content
// asks, and Escape takes it away. The project is opened at the first size, where the home shows
// its card.
TEST_F(Workspace3DOnXvfb, TheCaptureSheetStandsWholeOverTheSmallestWindow) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs openbox";
    const QSize size = MainWindow::smallestSize;
    MainWindow& window = mainWindow();
    app->getLibrary().importFiles({testing::MediaFixtures::get("indexed.mp4")},
                                  AssetOrigin::imported());
    testing::drainBackgroundWork();
    Project project = Project::create(
        CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", true}, "Turning cup");
    project.workspace = Workspace::scene3D;
    ASSERT_TRUE(app->getProjects().save(project, QImage()));
    testing::drainBackgroundWork();
    app->getProjects().reload();
    settle();

    // Where the capture button and the picture stand at the smallest size, and the size the
    // sheet asks.
    window.resize(size);
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    auto* panel = window.findChild<AddPanel3D*>();
    auto* viewport = window.findChild<Viewport3D*>();
    ASSERT_TRUE(panel && viewport);
    QAbstractButton* captureButton = panel->captureButton();
    ASSERT_TRUE(captureButton->isVisible());
    const QPoint capturePoint = captureButton->mapTo(&window, captureButton->rect().center());
    const QRectF pictureInView = viewport->pictureRect();
    const QRect picture(viewport->mapTo(&window, pictureInView.topLeft().toPoint()),
                        pictureInView.size().toSize());
    panel->openCaptureSheet();
    settle();
    auto* measured = window.findChild<CaptureSheet3D*>();
    ASSERT_TRUE(measured);
    const QSize asked = measured->sizeHint();
    measured->close();
    app->closeEditor();
    window.resize(MainWindow::defaultSize);
    settle();
    testing::drainBackgroundWork();
    const std::optional<QPoint> cardPoint = testing::findSavedProjectCard(*app, window);
    ASSERT_TRUE(cardPoint) << "the saved project's card is not in sight";

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot(),
                                             .screen = MainWindow::defaultSize + QSize(40, 60),
                                             .window = MainWindow::defaultSize,
                                             .windowManager = true});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();
    QImage& screen = run.screen;
    std::optional<QRect> main = run.waitForWindow();
    ASSERT_TRUE(main) << testing::saveShot(screen, "xvfb-3d-capture-no-window").string();
    ASSERT_TRUE(run.waitForHome()) << testing::saveShot(screen, "xvfb-3d-capture-no-home").string();
    const QPoint origin = main->topLeft();
    auto click = [&](QPoint at) { return run.click(origin + at); };
    run.waitForStill();
    const QImage homeScreen = screen;
    ASSERT_TRUE(click(*cardPoint));
    const QRect onScreen = picture.translated(origin);
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return countChanged(homeScreen, screen, onScreen) >
                   onScreen.width() * onScreen.height() / 3;
        },
        std::chrono::seconds(90)))
        << testing::saveShot(screen, "xvfb-3d-capture-not-opened").string();
    run.waitForStill();
    // Down to the smallest size; the window keeps its place.
    ASSERT_TRUE(run.resizeWindow(size));
    main = run.windowBox();
    ASSERT_EQ(main->topLeft(), origin);
    run.waitForStill();
    testing::saveShot(screen, "xvfb-3d-capture-smallest");

    ASSERT_TRUE(click(capturePoint));
    std::optional<QRect> sheet;
    ASSERT_TRUE(run.waitUntil(
        [&] { return (sheet = run.windowOnScreen("^Capture from Video$")).has_value(); },
        std::chrono::seconds(60)))
        << testing::saveShot(screen, "xvfb-3d-capture-no-sheet").string();
    run.waitForStill();
    testing::saveShot(screen, "xvfb-3d-capture-sheet");
    sheet = run.windowOnScreen("^Capture from Video$");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(main->contains(*sheet)) << sheet->x() << "," << sheet->y() << " "
                                        << sheet->width() << "x" << sheet->height();
    EXPECT_GE(sheet->width(), asked.width());
    EXPECT_GE(sheet->height(), asked.height());

    ASSERT_TRUE(run.send("key Escape"));
    EXPECT_TRUE(testing::runEventsUntil(
        [&] { return !run.windowOnScreen("^Capture from Video$"); }, std::chrono::seconds(30)));
    EXPECT_EQ(pelmora.state(), QProcess::Running);
    pelmora.terminate();
    EXPECT_TRUE(pelmora.waitForFinished(60000));
}

}  // namespace
}  // namespace pelmora
