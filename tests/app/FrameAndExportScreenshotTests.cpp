// The real pelmora on a virtual X display, worked as a new user would with real X input
// (xdotool): a 1080 × 1920 movie opened from the file dialog, its frame taken into Design from
// the clip's menu, a long export started and cancelled, and the update check against a cloud
// address nobody listens on. Screens grabbed to PNGs (kept in build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QImage>

#include "platform/ScratchFolder.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

bool typeOnDisplay(const QString& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display.toStdString() + " timeout 20 xdotool " +
                                arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The place on the screen of the window titled exactly `title`; empty when there is none.
QRect windowOnDisplay(const QString& display, const std::string& title) {
    const std::string command = "DISPLAY=" + display.toStdString() +
                                " timeout 10 xdotool search --onlyvisible --name '^" + title +
                                "$' getwindowgeometry --shell 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    int x = 0, y = 0, w = 0, h = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::sscanf(line, "X=%d", &x);
        std::sscanf(line, "Y=%d", &y);
        std::sscanf(line, "WIDTH=%d", &w);
        std::sscanf(line, "HEIGHT=%d", &h);
    }
    return {x, y, w, h};
}

std::string pointText(QPoint p) {
    return std::to_string(p.x()) + " " + std::to_string(p.y());
}

// The movie's two halves, as its frame shows them.
const QColor kTopHalf(32, 128, 224);
const QColor kBottomHalf(240, 160, 32);

TEST(FrameAndExportScreenshot, EditInDesignThenACancelledExportThenAFailedUpdateCheck) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    // A phone's 1080 × 1920 H.264 movie with sound, long enough that its export takes a while:
    // blue over orange.
    const fs::path movie = scratch / "Harbour walk.mp4";
    const std::string make =
        "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
        "\"color=c=0x2080E0:s=1080x1920:r=30:d=20,drawbox=x=0:y=960:w=1080:h=960:color=0xF0A020:t=fill\""
        " -f lavfi -i sine=frequency=330:duration=20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p"
        " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:a aac '" +
        movie.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);

    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcessEnvironment env = testing::desktopRunEnvironment(scratch / "home", scratch.path());
    QProcess& app = display.start(PELMORA_APP_BINARY, {}, env);
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString x = display.display();
    QImage screen;
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && seen();
            },
            std::chrono::seconds(seconds));
    };

    // The home: its light "Create" button at the top right.
    const bool home = waitFor(
        [&] { return testing::countNear(screen, QColor(235, 240, 255), 30, QRect(1100, 30, 500, 100)) > 150; },
        120);
    testing::saveShot(screen, "xvfb-frame-home");
    ASSERT_TRUE(home);
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));

    // File › Open File… (Ctrl+O), the path typed into the dialog: a montage with the clip.
    ASSERT_TRUE(typeOnDisplay(x, "mousemove 800 500 click 1 sleep 0.3 key ctrl+o sleep 2"));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-frame-open-dialog");
    ASSERT_TRUE(typeOnDisplay(x, "type --delay 20 '" + movie.string() + "'"));
    ASSERT_TRUE(typeOnDisplay(x, "sleep 0.3 key Return"));
    // The clip's filmstrip shows the movie's blue in the timeline at the foot of the screen.
    const QRect timelineArea(0, 600, 1600, 400);
    QRect clip;
    ASSERT_TRUE(waitFor(
        [&] {
            clip = testing::boundsNear(screen, kTopHalf, 30, timelineArea);
            return clip.width() > 60 && clip.height() > 10;
        },
        90));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-frame-montage");

    // The clip's menu: the fourth item is "Edit in Design".
    // The menu opens over the clip's filmstrip below and right of the pointer; a loaded machine
    // may be slow to show it, so the keys wait for it (and a lost click is repeated).
    const QRect rightOfPointer(QPoint(clip.center().x() + 20, clip.center().y() + 6),
                               QPoint(clip.center().x() + 180, clip.bottom()));
    const auto menuShows = [&] { return testing::countNear(screen, kTopHalf, 30, rightOfPointer) < 20; };
    bool menu = false;
    for (int attempt = 0; attempt < 2 && !menu; ++attempt) {
        ASSERT_TRUE(typeOnDisplay(x, "mousemove " + pointText(clip.center()) +
                                         " click 1 sleep 0.4 click 3"));
        menu = waitFor(menuShows, 20);
    }
    testing::saveShot(screen, "xvfb-frame-clip-menu");
    ASSERT_TRUE(menu);
    // The pointer leaves the menu first, so no item is under it when the keys choose.
    ASSERT_TRUE(typeOnDisplay(x, "mousemove 20 980 sleep 0.3 key Down Down Down Down sleep 0.3 key Return"));

    // The design workspace: the page holds the frame, blue over orange, each half as wide as
    // the other and half the frame's 9:16 height (above the pages bar, whose thumbnail shows
    // the same page).
    const QRect canvasArea(0, 60, 1600, 760);
    QRect top, bottom;
    ASSERT_TRUE(waitFor(
        [&] {
            top = testing::boundsNear(screen, kTopHalf, 12, canvasArea);
            bottom = testing::boundsNear(screen, kBottomHalf, 12, canvasArea);
            // Adjacent halves: the montage's preview with its filmstrip below is not the page.
            return top.height() > 150 && bottom.height() > 150 &&
                   std::abs(bottom.top() - (top.bottom() + 1)) <= 3;
        },
        90));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1000));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-frame-in-design");
    top = testing::boundsNear(screen, kTopHalf, 12, canvasArea);
    bottom = testing::boundsNear(screen, kBottomHalf, 12, canvasArea);
    EXPECT_NEAR(top.width(), bottom.width(), 3);
    EXPECT_NEAR(top.left(), bottom.left(), 3);
    EXPECT_NEAR(bottom.top(), top.bottom() + 1, 3);
    EXPECT_NEAR(double(top.height() + bottom.height()) / top.width(), 1920.0 / 1080, 0.05);
    EXPECT_EQ(app.state(), QProcess::Running);

    // Back to the video (Ctrl+2), then its export: the sheet (Ctrl+Shift+E), Return for
    // "Export video", the file named in the dialog.
    const fs::path out = scratch / "exports" / "Harbour walk.mp4";
    fs::create_directories(out.parent_path());
    ASSERT_TRUE(typeOnDisplay(x, "key ctrl+2 sleep 1.5 mousemove 800 500 key ctrl+shift+e sleep 1.5"));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-export-sheet");
    ASSERT_TRUE(typeOnDisplay(x, "key Return sleep 2"));
    testing::saveShot(display.grabScreen(), "xvfb-export-save-dialog");
    ASSERT_TRUE(typeOnDisplay(x, "key ctrl+a type --delay 20 '" + out.string() + "'"));
    ASSERT_TRUE(typeOnDisplay(x, "sleep 0.3 key Return"));
    // Rendering: the sheet (its own window, "Export") shows "Cancel" left of the dimmed
    // export button at its foot.
    QRect sheet;
    ASSERT_TRUE(waitFor(
        [&] {
            sheet = windowOnDisplay(x, "Export");
            return sheet.width() > 300 && sheet.height() > 200;
        },
        60));
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-export-rendering");
    // "Cancel": the bright words at the sheet's foot (the export button's are dimmed while it
    // renders).
    const QRect footer(sheet.left(), sheet.bottom() - 70, sheet.width(), 70);
    const QRect cancelWords = testing::boundsNear(screen, Theme::textPrimary(), 40, footer);
    ASSERT_GT(cancelWords.width(), 20);
    ASSERT_LT(cancelWords.width(), 120);
    const QPoint cancel(cancelWords.left() + 12, cancelWords.center().y());
    ASSERT_TRUE(typeOnDisplay(x, "mousemove " + pointText(cancel) + " click 1"));
    // Idle again: the export button lit, no file, no temporary file beside it.
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(3000));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-export-cancelled");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(out.parent_path()));
    EXPECT_EQ(app.state(), QProcess::Running);

    // Escape closes the sheet; Pelmora › Check for Updates… with the feed unreachable.
    ASSERT_TRUE(typeOnDisplay(x, "key Escape sleep 1"));
    ASSERT_TRUE(typeOnDisplay(x, "mousemove 30 10 click 1 sleep 0.8"));
    testing::saveShot(display.grabScreen(), "xvfb-update-menu");
    ASSERT_TRUE(typeOnDisplay(x, "key Down Down sleep 0.3 key Return"));
    // The error toast: its red warning sign at the top of the window.
    EXPECT_TRUE(waitFor(
        [&] { return testing::countNear(screen, Theme::red(), 30, QRect(300, 0, 1000, 140)) > 20; },
        30));
    testing::saveShot(screen, "xvfb-update-failed");
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
