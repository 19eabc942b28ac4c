// The 3D workspace as a person sees it: the real pelmora on a virtual X display with a saved
// portrait project kept in the 3D workspace. It opens on the empty state; "Spinning crown"
// adds a crown, selected, drawn with its outline. The places to click are measured on the same
// window laid out here at the same size; grabs are kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include "app/SavedProjectOnXvfb.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/AddPanel3D.h"
#include "ui/scene3d/CaptureSheet3D.h"
#include "ui/scene3d/EmptyScene3D.h"
#include "ui/scene3d/Transport3D.h"
#include "ui/scene3d/Workspace3D.h"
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


// Playing a scene whose camera orbits keeps the real window answering: every render of the
// viewport used to queue on the pool Qt's own painting waits on, behind the renderer's lock, and
// the window froze for good within seconds, deaf to SIGTERM. While it plays the transport's time
// keeps moving on the screen; a click on the pause button shows the play symbol within half a
// second, and SIGTERM during playback ends the process within 5 s.
class Workspace3DPlaybackOnXvfb : public testing::UiTest {};

TEST_F(Workspace3DPlaybackOnXvfb, PlayingAnOrbitKeepsTheWindowAnsweringAndSigtermEndsIt) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs openbox";
    MainWindow& window = mainWindow();
    Project project = Project::create(
        CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", true}, "Orbiting crowns");
    project.workspace = Workspace::scene3D;
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Orbit";
    scene.camera.move = CameraMove3D::orbit;
    for (int i = 0; i < 4; ++i) {
        Object3D object;
        object.id = Uuid::random();
        object.name = "Shape";
        object.mesh = MeshSource::primitive(i == 0 ? Primitive3D::crown : static_cast<Primitive3D>(i));
        object.material = Material3D::makePreset(i == 0 ? MaterialLook::gold : MaterialLook::plastic);
        object.position = Vector3{float(i % 2) * 1.2f - 0.6f, float(i / 2) * 1.2f - 0.6f, 0};
        object.scale = Vector3{0.9f, 0.9f, 0.9f};
        scene.objects.push_back(std::move(object));
    }
    project.scenes = std::vector<Scene3D>{scene};
    ASSERT_TRUE(app->getProjects().save(project, QImage()));
    testing::drainBackgroundWork();
    app->getProjects().reload();
    settle();

    // Where the play button, the time and the picture stand in the window at its first size.
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    auto* workspace = window.findChild<Workspace3D*>();
    ASSERT_TRUE(workspace);
    const auto inWindow = [&](QWidget* widget) {
        return QRect(widget->mapTo(&window, QPoint()), widget->size());
    };
    const QRect play = inWindow(workspace->transport()->playButton());
    const QRect time = inWindow(workspace->transport()->timeText());
    const QRectF pictureInView = workspace->viewport()->pictureRect();
    const QRect picture(workspace->viewport()->mapTo(&window, pictureInView.topLeft().toPoint()),
                        pictureInView.size().toSize());
    app->closeEditor();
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
    ASSERT_TRUE(main) << testing::saveShot(screen, "xvfb-3d-play-no-window").string();
    ASSERT_TRUE(run.waitForHome()) << testing::saveShot(screen, "xvfb-3d-play-no-home").string();
    const QPoint origin = main->topLeft();
    run.waitForStill();
    const QImage homeScreen = screen;
    ASSERT_TRUE(run.click(origin + *cardPoint));
    const QRect onScreen = picture.translated(origin);
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return countChanged(homeScreen, screen, onScreen) >
                   onScreen.width() * onScreen.height() / 3;
        },
        std::chrono::seconds(90)))
        << testing::saveShot(screen, "xvfb-3d-play-not-opened").string();
    run.waitForStill();
    const QRect playOnScreen = play.translated(origin);
    const QRect timeOnScreen = time.translated(origin);

    // Playing: the orbit turns the picture and the time moves, again and again.
    const QImage paused = screen;
    ASSERT_TRUE(run.click(playOnScreen.center()));
    ASSERT_TRUE(run.waitUntil([&] { return countChanged(paused, screen, playOnScreen) > 20; },
                              std::chrono::seconds(30)))
        << testing::saveShot(screen, "xvfb-3d-play-not-playing").string();
    const auto playFor = [&](std::chrono::seconds length) {
        const auto end = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < end) {
            const QImage before = run.grab();
            if (!run.waitUntil([&] { return countChanged(before, screen, timeOnScreen) > 4; },
                               std::chrono::seconds(5)))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(playFor(std::chrono::seconds(60)))
        << "the time stopped moving: " << testing::saveShot(screen, "xvfb-3d-play-frozen").string();
    testing::saveShot(screen, "xvfb-3d-playing-orbit");

    // Pausing answers at once: the play symbol is back within half a second of the click.
    const QImage playing = run.grab();
    const auto clicked = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.click(playOnScreen.center()));
    ASSERT_TRUE(run.waitUntil([&] { return countChanged(playing, screen, playOnScreen) > 20; },
                              std::chrono::seconds(10)))
        << testing::saveShot(screen, "xvfb-3d-pause-unanswered").string();
    EXPECT_LE(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(500));
    run.waitForStill(playOnScreen);

    // SIGTERM while it plays ends it, cleanly, within 5 s.
    const QImage stopped = screen;
    ASSERT_TRUE(run.click(playOnScreen.center()));
    ASSERT_TRUE(run.waitUntil([&] { return countChanged(stopped, screen, playOnScreen) > 20; },
                              std::chrono::seconds(10)));
    ASSERT_TRUE(playFor(std::chrono::seconds(3)));
    const auto terminated = std::chrono::steady_clock::now();
    pelmora.terminate();
    ASSERT_TRUE(pelmora.waitForFinished(60000)) << "SIGTERM did not end the playing app";
    const auto ending = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - terminated);
    EXPECT_LE(ending.count(), 5000) << "SIGTERM took " << ending.count() << " ms: " << run.output();
    std::cout << "SIGTERM ended the app in " << ending.count() << " ms" << std::endl;
    EXPECT_EQ(pelmora.exitStatus(), QProcess::NormalExit) << run.output();
    EXPECT_EQ(pelmora.exitCode(), 0) << run.output();
}

}  // namespace
}  // namespace pelmora
