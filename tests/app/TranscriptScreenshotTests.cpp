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
#include "support/WhisperTestModel.h"
#include "support/EventLoopWait.h"
#include "support/SpeechFixtures.h"
#include "support/ui/DesktopRun.h"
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

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot(),
                                             .screen = MainWindow::smallestSize,
                                             .window = QSize(1180, 720),
                                             .settings = {{"transcriptionLocale", "en-US"}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    // The project's card on the home screen: a click opens the montage, whose clip then
    // changes the look of the strip where it stands.
    QImage& screen = run.screen;
    const QRect cardBox =
        run.findCard({cardColour, 24, QRect(QPoint(), MainWindow::smallestSize), {61, 61}});
    ASSERT_FALSE(cardBox.isEmpty());
    run.waitForStill();
    testing::saveShot(screen, "xvfb-transcript-home");
    const QRect clipArea(clipPoint - QPoint(6, 6), QSize(13, 13));
    const QColor homeThere = testing::meanColour(screen, clipArea);
    ASSERT_TRUE(run.click(cardBox.center()));
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return testing::colourDistance(testing::meanColour(screen, clipArea), homeThere) > 30;
        },
        std::chrono::seconds(60)));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-transcript-montage");

    // The clip's menu, opened by the pointer, and "Transcript…" chosen from the keyboard.
    const int windows = run.shownWindows();
    ASSERT_TRUE(run.click(clipPoint, " sleep 0.3 click 3"));
    ASSERT_TRUE(run.waitForMoreWindows(windows)) << "no clip menu";
    run.waitForStill();
    std::string keys;
    for (int i = 0; i < steps; ++i) keys += " key Down sleep 0.05";
    ASSERT_TRUE(run.send(keys));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-transcript-menu");
    ASSERT_TRUE(run.send("key Return"));

    // The sheet is up once its times (the accent cyan of the stamps) are on screen.
    const QColor cyan = QColor::fromRgbF(0.133f, 0.827f, 0.933f);
    const QRect sheetArea(200, 30, 780, 660);
    const bool timed = testing::runEventsUntil(
        [&] {
            run.grab();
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
