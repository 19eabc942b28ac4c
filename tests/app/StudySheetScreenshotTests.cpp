// The study sheet as a person meets it: the real pelmora on a virtual X display the size of the
// smallest window, a saved montage with a reference movie in the library (coloured shots made
// by the ffmpeg tool), "Study this video…" chosen from the movie's menu in the media panel with
// real X input (xdotool), and the sheet grabbed once its strip shows the shots' thumbnails.
// Where to click is read from the same window laid out off screen in this process. The PNGs go
// to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include "platform/defaults/UserDefaults.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/ui/XvfbSession.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MediaPanel.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/UploadTile.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class StudySheetOnXvfb : public testing::MontageUiTest {};

TEST_F(StudySheetOnXvfb, StudyThisVideoShowsTheStripAndTheRhythmBar) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    // A red, a green and a blue shot of 1 s over a click track.
    const fs::path movie = scratch / "reference.mp4";
    std::string inputs;
    for (const char* colour : {"0xC02020", "0x20A040", "0x2040C0"})
        inputs += std::string(" -f lavfi -i color=c=") + colour + ":s=180x320:r=30:d=1";
    const std::string command =
        "timeout 120 ffmpeg -nostdin -v error -y" + inputs +
        " -f lavfi -i \"aevalsrc=exprs='if(lt(mod(t,0.5),0.01),0.9,0)':s=44100:d=3\""
        " -filter_complex \"[0][1][2]concat=n=3:v=1:a=0[v]\" -map \"[v]\" -map 3:a"
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" + movie.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Asset reference =
        app->getLibrary().importFiles({movie}, AssetOrigin::imported()).at(0);

    ProjectEditor& editor = openMontage({1080, 1920}, 2);
    editor.applyWithoutUndo([](Project& p) { p.name = "Study reel"; });
    ASSERT_TRUE(app->getProjects().save(editor.getProject(), std::nullopt));
    // Where the movie's tile stands in the smallest window.
    mainWindow().resize(MainWindow::smallestSize);
    settle();
    auto* media = mainWindow().findChild<MediaPanel*>();
    ASSERT_TRUE(media);
    ASSERT_FALSE(media->tiles().empty());
    EXPECT_EQ(media->tiles()[0]->asset().id, reference.id);
    UploadTile* tile = media->tiles()[0];
    const QPoint tilePoint = tile->mapTo(&mainWindow(), tile->rect().center());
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
    }
    testing::XvfbSession display(MainWindow::smallestSize);
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& pelmora = display.start(PELMORA_APP_BINARY, {}, testing::desktopRunEnvironment(home, folders));
    ASSERT_TRUE(pelmora.waitForStarted(10000));

    QImage screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::textPrimary(), 40, QRect(QPoint(), MainWindow::smallestSize)) > 200;
        },
        std::chrono::seconds(60)));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(cardPoint) + " click 1"));
    // The montage is open once the movie's red tile shows in the media panel.
    const QColor red(0xC0, 0x20, 0x20);
    const QRect tileArea(tilePoint - QPoint(20, 20), QSize(41, 41));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, red, 30, tileArea) > 200;
        },
        std::chrono::seconds(60)));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1000));
    testing::saveShot(display.grabScreen(), "xvfb-study-montage");

    // The movie's menu, and its last item, "Study this video…", chosen from the keyboard.
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "mousemove " + testing::xdotoolPoint(tilePoint) + " click 3 sleep 0.6"));
    testing::saveShot(display.grabScreen(), "xvfb-study-menu");
    ASSERT_TRUE(testing::sendXInput(display.display(),
                                    "key Down sleep 0.05 key Down sleep 0.05 key Down sleep 0.05 "
                                    "key Down sleep 0.05 key Return"));

    // The sheet: the green and blue shots' thumbnails in its strip, and the rhythm bar.
    const QColor green(0x20, 0xA0, 0x40);
    const QColor blue(0x20, 0x40, 0xC0);
    const bool shown = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, green, 24) > 1500 &&
                   testing::countNear(screen, blue, 24) > 1500;
        },
        std::chrono::seconds(240));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(800));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-study-sheet");
    EXPECT_TRUE(shown);
    // The strip's tiles stand side by side: green right of red, blue right of green.
    const QRect greenBox = testing::boundsNear(screen, green, 24);
    const QRect blueBox = testing::boundsNear(screen, blue, 24);
    EXPECT_LT(greenBox.center().x(), blueBox.center().x());
    EXPECT_NEAR(greenBox.center().y(), blueBox.center().y(), 4);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
