// The transcript sheet as a person meets it: the real pelmora on a virtual X display the size of
// the smallest window (1180 × 720), a saved montage whose clip is a recording of real speech,
// "Transcript…" chosen from the clip's menu with real X input (xdotool), and the sheet grabbed
// once the transcription on this computer has put its times on screen. Where to click is read
// from the same window laid out off screen in this process. The PNGs go to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QMenu>

#include "editor/ProjectEditor.h"
#include "platform/defaults/UserDefaults.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/SpeechFixtures.h"
#include "support/ui/HomeCards.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"
#include "ui/montage/ClipMenu.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class TranscriptOnXvfb : public testing::TimelineEditTest {};

TEST_F(TranscriptOnXvfb, AClipsTranscriptShowsItsTimesAtTheSmallestWindow) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const Asset recording = app->getLibrary()
                                .importFiles({testing::SpeechFixtures::get("recording.mp4")},
                                             AssetOrigin::imported())
                                .at(0);
    Clip clip = testing::makeKindClip(LayerContent::video({recording.id}), 0, recording.duration,
                                      "Interview");
    ProjectEditor& editor = openTracks({testing::makeTrack(TrackKind::video, true, {clip})});
    editor.applyWithoutUndo([](Project& p) { p.name = "Sense and sensibility"; });
    ASSERT_TRUE(app->getProjects().save(editor.getProject(), std::nullopt));
    const Uuid projectID = editor.getProject().id;

    // Where the clip stands in the smallest window, and how far down its menu "Transcript…" is.
    mainWindow().resize(MainWindow::smallestSize);
    settle();
    const QPoint clipPoint =
        strip()->mapTo(&mainWindow(), inRow(0, recording.duration / 2).toPoint());
    int steps = 0;
    {
        ClipMenu menu(editor, clip);
        for (QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isEnabled()) continue;
            ++steps;
            if (action->text() == "Transcript…") break;
        }
    }
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    app->getLibrary().waitForPendingSaves();
    // A thumbnail of one colour finds the card on the home screen.
    const QColor cardColour(250, 140, 20);
    QImage thumbnail(216, 384, QImage::Format_RGB32);
    thumbnail.fill(cardColour);
    ASSERT_TRUE(app->getProjects().save(*app->getProjects().load(projectID), thumbnail));
    testing::drainBackgroundWork();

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

    // The project's card on the home screen: a click opens the montage, whose clip then
    // changes the look of the strip where it stands.
    QImage screen;
    const QRect cardBox = testing::findHomeProjectCard(
        display, {cardColour, 24, QRect(QPoint(), MainWindow::smallestSize), {61, 61}}, &screen);
    ASSERT_FALSE(cardBox.isEmpty());
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-transcript-home");
    const QRect clipArea(clipPoint - QPoint(6, 6), QSize(13, 13));
    const QColor homeThere = testing::meanColour(screen, clipArea);
    ASSERT_TRUE(testing::sendXInput(
        display.display(), "mousemove " + testing::xdotoolPoint(cardBox.center()) + " click 1"));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::colourDistance(testing::meanColour(screen, clipArea), homeThere) > 30;
        },
        std::chrono::seconds(60)));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1000));
    testing::saveShot(display.grabScreen(), "xvfb-transcript-montage");

    // The clip's menu, opened by the pointer, and "Transcript…" chosen from the keyboard.
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(clipPoint) +
                                                           " click 1 sleep 0.3 click 3 sleep 0.6"));
    std::string keys;
    for (int i = 0; i < steps; ++i) keys += " key Down sleep 0.05";
    ASSERT_TRUE(testing::sendXInput(display.display(), keys));
    testing::saveShot(display.grabScreen(), "xvfb-transcript-menu");
    ASSERT_TRUE(testing::sendXInput(display.display(), "key Return"));

    // The sheet is up once its times (the accent cyan of the stamps) are on screen.
    const QColor cyan = QColor::fromRgbF(0.133f, 0.827f, 0.933f);
    const QRect sheetArea(200, 30, 780, 660);
    const bool timed = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            if (screen.isNull()) return false;
            // Stamps in the time column: narrow (the menu's lit row is wide).
            const QRect stamps = testing::boundsNear(screen, cyan, 30, sheetArea);
            return testing::countNear(screen, cyan, 30, sheetArea) > 20 && stamps.width() < 80;
        },
        std::chrono::seconds(120));
    testing::saveShot(screen, "xvfb-transcript-sheet");
    EXPECT_TRUE(timed);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
