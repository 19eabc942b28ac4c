// The home screen's quick starts as a person sees them at the window's smallest size: the real
// pelmora on a virtual X display. The home in design mode with its switch, bar and tiles; the
// switch clicked to Video, whose tiles follow; the "AI video" tile clicked, which lights the
// bar in video mode; then Create's "Open a video" with its file shelf. The places to click are
// read from the same window laid out off screen in this process. Screens go to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>

#include "appmodel/QuickStartTiles.h"
#include "platform/ScratchFolder.h"
#include "render/FillPainter.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/HomeView.h"
#include "ui/home/OpenFileShelf.h"
#include "ui/home/QuickActionKey.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class QuickStartsOnXvfb : public testing::UiTest {};

QRect boxIn(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

TEST_F(QuickStartsOnXvfb, TheHomeInEachModeATileClickedAndTheCreateShelf) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    // Where things stand in the smallest window, in each home mode.
    app->setHomeMode(Workspace::design);
    MainWindow& window = mainWindow();
    window.resize(MainWindow::smallestSize);
    settle();
    auto home = [&] { return qobject_cast<HomeView*>(window.rootView()->contentView()); };
    ASSERT_TRUE(home());
    const QRect designTile = boxIn(home()->tiles().front(), &window);
    const QuickStart designFirst = home()->tiles().front()->action();
    QAbstractButton* video = home()->modeSwitch()->segmentButton(Workspace::montage);
    const QPoint videoSegment = video->mapTo(&window, video->rect().center());
    app->setHomeMode(Workspace::montage);
    settle();
    ASSERT_GE(home()->tiles().size(), 3u);
    const QRect montageTile = boxIn(home()->tiles().front(), &window);
    QuickActionKey* aiVideo = home()->tiles()[3];
    ASSERT_EQ(aiVideo->action(), QuickStart::aiVideo);
    const QPoint aiVideoCentre = aiVideo->mapTo(&window, aiVideo->rect().center());
    const QRect barArea = boxIn(home()->promptBar(), &window);
    const QPoint createCentre =
        home()->createButton()->mapTo(&window, home()->createButton()->rect().center());
    app->showCreate(CreateCategory::forYou);
    settle();
    auto* create = qobject_cast<CreateOverlay*>(window.rootView()->createOverlay());
    ASSERT_TRUE(create);
    QAbstractButton* openVideo = create->categoryButtons().back();
    ASSERT_EQ(openVideo->text(), "Open a video");
    const QPoint openVideoCentre = openVideo->mapTo(&window, openVideo->rect().center());
    app->setCreateCategory(CreateCategory::importFile);
    // The category shown before goes at the next turn; the panel's layout runs again after.
    settle();
    settle();
    ASSERT_TRUE(create->openFileShelf());
    const QRect shelfBox = boxIn(create->openFileShelf(), &window);
    app->setShowsCreate(false);
    app->setHomeMode(Workspace::design);
    settle();

    // The real program, its window at the smallest size, its home in design mode.
    testing::DesktopRun run(scratch.path(),
                            {.preparedHome = MediaLibrary::storageRoot(),
                             .screen = {1400, 900},
                             .window = QSize(1180, 720),
                             .settings = {{std::string(AppModel::homeModeKey), "design"}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    // A tile shows once the colour of its gradient's start stands at its top-left.
    auto tileShows = [&](const QImage& screen, const QRect& box, QuickStart start) {
        const QRect corner(box.left() + 3, box.top() + 38, 6, 6);
        return testing::countNear(screen, toQColor(getColors(start)[0]), 40, corner) > 12;
    };
    QImage& screen = run.screen;
    const bool designHome = run.waitUntil(
        [&] { return tileShows(screen, designTile, designFirst); }, std::chrono::seconds(60));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-quickstart-home-design");
    ASSERT_TRUE(designHome) << run.output();

    // The switch to Video: the montage's tiles.
    ASSERT_TRUE(run.click(videoSegment));
    const bool montageHome =
        run.waitUntil([&] { return tileShows(screen, montageTile, QuickStart::autoCaptions); },
                      std::chrono::seconds(20));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-quickstart-home-montage");
    ASSERT_TRUE(montageHome);

    // The "AI video" tile: the bar opens in video mode with its field focused (the sky border).
    const int unlit = testing::countNear(screen, Theme::accent(), 40, barArea);
    ASSERT_TRUE(run.click(aiVideoCentre));
    const bool lit = run.waitUntil(
        [&] { return testing::countNear(screen, Theme::accent(), 40, barArea) > unlit + 60; },
        std::chrono::seconds(20));
    testing::saveShot(screen, "xvfb-quickstart-ai-video-tile");
    EXPECT_TRUE(lit);

    // Create, then "Open a video": the shelf with its light button.
    ASSERT_TRUE(run.click(createCentre));
    run.waitForChange({}, std::chrono::seconds(20));
    ASSERT_TRUE(run.click(openVideoCentre));
    const bool shelf = run.waitUntil(
        [&] { return testing::countNear(screen, QColor(230, 240, 255), 45, shelfBox) > 400; },
        std::chrono::seconds(20));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-quickstart-create-shelf");
    EXPECT_TRUE(shelf) << "shelf at " << shelfBox.x() << "," << shelfBox.y() << " "
                       << shelfBox.width() << "x" << shelfBox.height() << ": "
                       << testing::countNear(screen, QColor(230, 240, 255), 45, shelfBox);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
