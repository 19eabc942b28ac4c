// The rough cut, cut to music and script-to-video views as a person meets them: the real
// pelmora on a virtual X display the size of the smallest window, a saved montage whose clip
// is a recording of real speech (its transcript already cached) with a song in the library;
// the timeline's "AI rough cut" and "Cut to music" and the dock's "Text" pressed with real X
// input, each view grabbed once it is on screen. Where to click is read from the same window
// laid out off screen in this process. The PNGs go to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>

#include "autoedit/MusicEditMedia.h"
#include "platform/defaults/UserDefaults.h"
#include "sound/TranscriptStore.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/SpeechFixtures.h"
#include "support/ui/XvfbSession.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class AutoEditSheetsOnXvfb : public testing::TimelineEditTest {};

TEST_F(AutoEditSheetsOnXvfb, TheRoughCutCutToMusicAndScriptBoxAreReachedFromTheWindow) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (!fs::exists(testing::speechTestData / "goforward.raw"))
        GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset talk = app->getLibrary()
                           .importFiles({testing::SpeechFixtures::get("takes.mp4")}, AssetOrigin::imported())
                           .at(0);
    app->getLibrary().importFiles({testing::MusicEditMedia::get("steady-song.m4a")}, AssetOrigin::imported());
    // The transcript is cached in the data folder the application will read.
    TranscriptStore::shared().loadWords(talk.id, *MediaLibrary::makeAssetURL(talk), "en-US", {}, 0, talk.duration);
    Clip clip = testing::makeKindClip(LayerContent::video({talk.id}), 0, talk.duration, "Takes");
    ProjectEditor& editor = openTracks({testing::makeTrack(TrackKind::video, true, {clip})});
    editor.applyWithoutUndo([](Project& p) { p.name = "Two takes"; });
    ASSERT_TRUE(app->getProjects().save(editor.getProject(), std::nullopt));

    mainWindow().resize(MainWindow::smallestSize);
    settle();
    auto centreOf = [&](QWidget* widget) {
        return widget->mapTo(&mainWindow(), QRectF(widget->rect()).center().toPoint());
    };
    const QPoint roughCutPoint = centreOf(toolbar().control(17));
    const QPoint musicPoint = centreOf(toolbar().control(19));
    auto* textDock = mainWindow().findChild<QAbstractButton*>("dock-text");
    ASSERT_TRUE(textDock);
    const QPoint textPoint = centreOf(textDock);
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    app->getLibrary().waitForPendingSaves();
    auto* grid = mainWindow().findChild<ProjectGrid*>();
    ASSERT_TRUE(grid);
    const QPoint cardPoint = grid->mapTo(&mainWindow(), grid->cardRect(0).center().toPoint());

    const fs::path home = scratch / "home";
    fs::copy(MediaLibrary::storageRoot(), home, fs::copy_options::recursive);
    const fs::path folders = scratch / "desktop";
    fs::create_directories(folders / "config" / "pelmora");
    fs::permissions(folders, fs::perms::owner_all, fs::perm_options::replace);
    {
        UserDefaults stored(folders / "config" / "pelmora" / "defaults.json");
        stored.setText("mainWindowFrame", "0 0 1180 720");
        stored.setText("transcriptionLocale", "en-US");
    }
    testing::XvfbSession display(MainWindow::smallestSize);
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& pelmora = display.start(PELMORA_APP_BINARY, {}, testing::desktopRunEnvironment(home, folders));
    ASSERT_TRUE(pelmora.waitForStarted(10000));

    const QRect whole(QPoint(), MainWindow::smallestSize);
    QImage screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, Theme::textPrimary(), 40, whole) > 200;
        },
        std::chrono::seconds(60)));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    // The project's card opens the montage: the place of the rough cut's button changes.
    const QRect buttonArea(roughCutPoint - QPoint(6, 6), QSize(13, 13));
    const QColor homeThere = testing::meanColour(display.grabScreen(), buttonArea);
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(cardPoint) + " click 1"));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::colourDistance(testing::meanColour(screen, buttonArea), homeThere) > 20;
        },
        std::chrono::seconds(60)));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    const QImage montage = display.grabScreen();
    testing::saveShot(montage, "xvfb-autoedit-montage");

    // "AI rough cut": the sheet is up once its times (cyan) are on screen.
    const QColor cyan = Theme::cyan();
    const int cyanBefore = testing::countNear(montage, cyan, 30, whole);
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(roughCutPoint) + " click 1"));
    const bool rush = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, cyan, 30, whole) > cyanBefore + 40;
        },
        std::chrono::seconds(120));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(800));
    testing::saveShot(display.grabScreen(), "xvfb-rush-sheet");
    EXPECT_TRUE(rush);
    ASSERT_TRUE(testing::sendXInput(display.display(), "key Escape"));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, cyan, 30, whole) <= cyanBefore + 10;
        },
        std::chrono::seconds(20)));

    // "Cut to music": the middle of the window changes when the sheet covers it.
    const QRect middle(QPoint(MainWindow::smallestSize.width() / 2 - 40, MainWindow::smallestSize.height() / 2 - 40),
                       QSize(80, 80));
    const QColor middleBefore = testing::meanColour(display.grabScreen(), middle);
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(musicPoint) + " click 1"));
    const bool music = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::colourDistance(testing::meanColour(screen, middle), middleBefore) > 6;
        },
        std::chrono::seconds(30));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(800));
    testing::saveShot(display.grabScreen(), "xvfb-music-edit-sheet");
    EXPECT_TRUE(music);
    ASSERT_TRUE(testing::sendXInput(display.display(), "key Escape sleep 0.5"));

    // The dock's "Text": the panel with the script box.
    const QRect panelArea(textPoint.x() + 40, 120, 200, 300);
    const QColor panelBefore = testing::meanColour(display.grabScreen(), panelArea);
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(textPoint) + " click 1"));
    const bool text = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::colourDistance(testing::meanColour(screen, panelArea), panelBefore) > 3;
        },
        std::chrono::seconds(30));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(800));
    testing::saveShot(display.grabScreen(), "xvfb-script-box");
    EXPECT_TRUE(text);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
