// The home screen's Templates and Video Factory sections as a person sees them: the real
// pelmora on a virtual X display. Templates in the video mode, then switched to design; the
// Video Factory with a series of three ffmpeg-made 1080 x 1920 hooks, its preview of video #1,
// its calendar, and a render under way. The places to click are read from the same screens
// laid out off screen in this process. Screens go to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>

#include "factory/FactoryEngine.h"
#include "factory/YouTubeAuth.h"
#include "platform/ScratchFolder.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/UiTest.h"
#include "support/ui/XvfbSession.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/home/FactorySide.h"
#include "ui/home/FactoryView.h"
#include "ui/home/HomeSectionColumn.h"
#include "ui/home/HomeView.h"
#include "ui/home/TemplatesGallery.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Adds nothing to UiTest; it gives the test its suite name and, through the base, the app,
// settings, clock and scratch used below.
class HomeSectionsOnXvfb : public testing::UiTest {};

// Maps through the widget's parents, so the window must be an ancestor. The result also serves as
// a point on the virtual display, because the app's window is stored at 0 0 there.
QPoint centreIn(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

TEST_F(HomeSectionsOnXvfb, TemplatesInBothModesAndTheFactoryRendering) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    // The layout measured here must be in the same mode as the launched app, which gets "montage"
    // through its defaults file below.
    app->setHomeMode(Workspace::montage);
    // A series of three full-size hooks, its first video already scheduled.
    std::vector<fs::path> files;
    // One fixture under three names, hook1.mp4 to hook3.mp4; copy_file without options throws if
    // the destination already exists.
    for (int k = 1; k <= 3; ++k) {
        const fs::path copy = scratch / ("hook" + std::to_string(k) + ".mp4");
        fs::copy_file(testing::MediaFixtures::get("portrait-1080.mp4"), copy);
        files.push_back(copy);
    }
    const std::vector<Asset> hooks = app->getLibrary().importFiles(files, AssetOrigin::imported());
    ASSERT_EQ(hooks.size(), 3u);
    // The launched app reads a copy of the storage folder, so the library has to be on disk before
    // that copy is taken.
    app->getLibrary().waitForPendingSaves();
    YouTubeAuth youtube(*settings, clock);
    // factory.json lies inside the storage root, so the recursive copy further down carries the
    // series to the launched app.
    FactoryEngine engine(*app, youtube, MediaLibrary::storageRoot() / "factory.json",
                         scratch / "Movies");
    FactoryBatch series = engine.addBatch();
    series.name = "Did you know";
    for (const Asset& hook : hooks) series.hookAssetIDs.push_back(hook.id);
    series.startDate = Date::now();
    // Items are built from the batch as it stands, so the hooks and the start date are set first.
    // Item 0 is marked afterwards, since a rebuild makes the list anew. All of this edits a local
    // copy, and upsertBatch hands it to the engine.
    series.items = FactoryEngine::rebuildItems(series);
    series.items[0].state = FactoryItemState::scheduled;
    series.items[0].youtubeID = "abc123";
    engine.upsertBatch(series);

    // Where things stand, laid out here at the window's size.
    MainWindow& window = mainWindow();
    settle();
    auto* home = qobject_cast<HomeView*>(window.rootView()->contentView());
    ASSERT_TRUE(home);
    // The factory screen is laid out below in a HomeView of its own, so its points lack the place
    // of the home inside the main window; this offset adds it.
    const QPoint offset = home->mapTo(&window, QPoint(0, 0));
    const QPoint templates = centreIn(home->sectionColumn()->button(HomeSection::templates), &window);
    const QPoint factory = centreIn(home->sectionColumn()->button(HomeSection::factory), &window);
    // The mode switch is measured while the Templates section is the current one, after settle()
    // has let the layout happen.
    app->setSection(HomeSection::templates);
    settle();
    const QPoint design = centreIn(home->gallery()->modeSwitch()->segmentButton(Workspace::design), &window);
    app->setSection(HomeSection::home);
    settle();
    // A second HomeView whose builder makes the FactoryView on the local engine and youtube, so
    // the laid out screen holds the series above. It is shown at the size of the home in the
    // window, so that positions agree in both.
    HomeView& factoryHome = make<HomeView>(*app, nullptr, nullptr, [&](AppModel& model, QWidget* parent) {
        return new FactoryView(model, engine, youtube, parent);
    });
    show(factoryHome, home->size());
    app->setSection(HomeSection::factory);
    settle();
    auto* factoryView = qobject_cast<FactoryView*>(factoryHome.factoryScreen());
    ASSERT_TRUE(factoryView && factoryView->side());
    QAbstractButton* render = factoryView->side()->renderButton();
    // From the view's coordinates to the window's: with an offset of (0, 40), a button centre at
    // (200, 300) is clicked at (200, 340).
    const QPoint renderAt = render->mapTo(&factoryHome, render->rect().center()) + offset;
    QWidget* previewBox = reinterpret_cast<QWidget*>(factoryView->side()->previewBox());
    const QRect previewArea(previewBox->mapTo(&factoryHome, QPoint(0, 0)) + offset, previewBox->size());
    // A strip 40 pixels high directly below the render button and as wide, where the text of a
    // running render is looked for.
    const QRect progressArea(render->mapTo(&factoryHome, QPoint(0, render->height())) + offset,
                             QSize(render->width(), 40));
    app->setSection(HomeSection::home);
    settle();

    const fs::path homeFolder = scratch / "home";
    // The app runs on its own copy, so the two processes don't write to the same files.
    fs::copy(MediaLibrary::storageRoot(), homeFolder, fs::copy_options::recursive);
    const fs::path desktopFolders = scratch / "desktop";
    fs::create_directories(desktopFolders / "config" / "pelmora");
    fs::permissions(desktopFolders, fs::perms::owner_all, fs::perm_options::replace);
    {
        // The block ends the life of this object before the app starts and reads the file.
        UserDefaults stored(desktopFolders / "config" / "pelmora" / "defaults.json");
        // Left, top, width and height. At 0 0 a window coordinate equals a display coordinate,
        // which lets the points measured above be clicked unchanged.
        ASSERT_TRUE(stored.setText("mainWindowFrame",
                                   "0 0 " + std::to_string(MainWindow::defaultSize.width()) + " " +
                                       std::to_string(MainWindow::defaultSize.height())));
        ASSERT_TRUE(stored.setText(AppModel::homeModeKey, "montage"));
    }
    testing::XvfbSession display({1600, 1000});
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& pelmora = display.start(PELMORA_APP_BINARY, {},
                                      testing::desktopRunEnvironment(homeFolder, desktopFolders));
    ASSERT_TRUE(pelmora.waitForStarted(10000));
    // The condition never holds, so this runs the full time, yet keeps handling events, which a
    // plain sleep would not.
    auto pause = [](int ms) {
        testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(ms));
    };
    QImage screen;
    // The home's section column: the light of the current section behind "Home".
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            // An empty grab counts as "not yet", and the wait tries again.
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::accent(), 30, QRect(offset, QSize(60, 200))) > 10;
        },
        std::chrono::seconds(60)))
        << pelmora.readAllStandardError().toStdString();
    pause(800);
    testing::saveShot(display.grabScreen(), "xvfb-home-sections");

    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(templates) + " click 1"));
    // The two templates shots rest on fixed pauses; nothing in their content is asserted.
    pause(2500);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-templates-montage");
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(design) + " click 1"));
    pause(3000);
    testing::saveShot(display.grabScreen(), "xvfb-templates-design");

    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(factory) + " click 1"));
    // The preview of video #1: the colour chart inside the black box.
    const bool previewShows = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            if (screen.isNull()) return false;
            // The margins cut away the black beside the upright picture: a 400 x 300 box leaves
            // 120 x 220 in the middle. Black and grey have saturation 0, so a mean above 40 needs
            // real colour there. The box must be wider than 280 and taller than 80 for any area to
            // remain.
            const QColor mean = testing::meanColour(screen, previewArea.adjusted(140, 40, -140, -40));
            return mean.saturation() > 40;
        },
        std::chrono::seconds(60));
    pause(600);
    testing::saveShot(display.grabScreen(), "xvfb-factory-series");
    // Checked only after the shot is saved, so a failed run still leaves a picture to look at.
    EXPECT_TRUE(previewShows);

    // The strip may already hold pixels of this colour, so the wait compares with a count taken
    // before the click: from 12, at least 43 are needed.
    const int before = testing::countNear(display.grabScreen(), Theme::textSecondary(), 40, progressArea);
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(renderAt) + " click 1"));
    const bool progress = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::textSecondary(), 40, progressArea) > before + 30;
        },
        std::chrono::seconds(30));
    // The last frame grabbed by the wait, so on success it is the very one that met the condition.
    testing::saveShot(screen, "xvfb-factory-rendering");
    EXPECT_TRUE(progress);
    // A crash while rendering would leave the earlier checks passed; this one catches it.
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
