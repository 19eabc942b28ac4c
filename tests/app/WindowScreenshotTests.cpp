// Screens that once went wrong, as a person sees them: pelmora on a virtual X display worked
// with real X input (xdotool), each screen grabbed to a PNG (kept in build/ui-shots/): a text
// pasted on a white page and the font menu opened over it, the full-screen preview while
// paused, and the window at its smallest size in both workspaces.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/HomeCards.h"
#include "support/ui/UiProbes.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace windowshots {

void holdOn(std::chrono::milliseconds time) {
    testing::runEventsUntil([] { return false; }, time);
}

// The project saved as the application saves it, its card on the home screen one colour.
void saveWithCard(const std::filesystem::path& home, const Project& project, QColor card) {
    const auto folder = home / "Projects";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
        << MediaLibrary::makeEncoder().encode(project);
    QImage picture(216, 270, QImage::Format_RGB32);
    picture.fill(card);
    ASSERT_TRUE(picture.save(
        QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
}

QProcessEnvironment environmentIn(const testing::ScratchFolder& scratch) {
    QProcessEnvironment env = testing::desktopRunEnvironment(scratch / "home", scratch.path());
    // The children of this program run the one test they are started for.
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE",
                             "GTEST_OUTPUT", "GTEST_FILTER"})
        env.remove(name);
    return env;
}

// Starts pelmora, waits for the project's card on the home screen, opens it with a click and
// waits until the editor's bar runs along the top.
::testing::AssertionResult openFromHome(testing::XvfbSession& display,
                                        const testing::ScratchFolder& scratch, QColor card) {
    QProcess& app = display.start(PELMORA_APP_BINARY, {}, environmentIn(scratch));
    if (!app.waitForStarted(10000)) return ::testing::AssertionFailure() << "pelmora did not start";
    QImage screen;
    const QRect cardBox = testing::findHomeProjectCard(
        display, {card, 24, QRect(0, 0, 1480, 920), {61, 61}}, &screen);
    if (cardBox.isEmpty()) return ::testing::AssertionFailure() << "no card on the home screen";
    if (!testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(cardBox.center()) + " click 1"))
        return ::testing::AssertionFailure() << "xdotool failed";
    const QRect barStrip(300, 30, 600, 20);
    const bool editor = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::backgroundDeep(), 3, barStrip) > 600 * 20 / 2;
        },
        std::chrono::seconds(60));
    if (!editor) return ::testing::AssertionFailure() << "the editor did not open";
    return ::testing::AssertionSuccess();
}

Clip reelClip(double start, double duration, RGBA colour) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = "Colour";
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    return clip;
}

// A story montage of two coloured clips.
Project makeReel() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Reel");
    project.workspace = Workspace::montage;
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    main.clips.push_back(reelClip(0, 4, {0.2, 0.7, 0.35, 1}));
    main.clips.push_back(reelClip(4, 4, {0.2, 0.45, 0.9, 1}));
    return project;
}

// The first clip's colour on the screen.
QColor reelGreen() {
    return QColor(51, 179, 89);
}

}  // namespace windowshots

namespace {

using namespace windowshots;

// Owns the X clipboard for the test below: a child of this program on the virtual display.
TEST(ClipboardOwnerOnXvfb, Child) {
    const QByteArray text = qgetenv("PELMORA_XVFB_CLIPBOARD");
    if (text.isEmpty()) GTEST_SKIP() << "runs under the screenshot test of pasted text";
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    for (int i = 0; i < 900; ++i) QTest::qWait(100);
}

TEST(WindowScreenshot, TextPastedOnAWhitePageAndTheFontMenu) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    const QColor card(250, 140, 20);
    // A new design's page is white.
    CanvasFormat format{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
    saveWithCard(scratch / "home", Project::create(format, "White page"), card);

    QProcessEnvironment owner = environmentIn(scratch);
    owner.insert("PELMORA_XVFB_CLIPBOARD", "Summer sale");
    QProcess& clipboard = display.start(QCoreApplication::applicationFilePath(),
                                        {"--gtest_filter=ClipboardOwnerOnXvfb.Child"}, owner);
    ASSERT_TRUE(clipboard.waitForStarted(10000));
    ASSERT_TRUE(openFromHome(display, scratch, card));

    // The page: the white area in the middle of the canvas.
    QImage screen = display.grabScreen();
    // Below the menu bar and the editor's bar (with its light Export button).
    const QRect page = testing::boundsNear(screen, Qt::white, 2, QRect(0, 80, 1480, 840));
    ASSERT_GT(page.width(), 300);
    ASSERT_GT(page.height(), 300);
    const QColor ink = QColor::fromRgbF(float(ProjectEditor::darkTextInk.r),
                                        float(ProjectEditor::darkTextInk.g),
                                        float(ProjectEditor::darkTextInk.b));
    const QRect middle = page.adjusted(page.width() / 8, page.height() / 3, -page.width() / 8,
                                       -page.height() / 3);
    bool pasted = false;
    for (int attempt = 0; attempt < 5 && !pasted; ++attempt) {
        testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(page.center()) + " key ctrl+v");
        pasted = testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && testing::countNear(screen, ink, 40, middle) > 300;
            },
            std::chrono::seconds(8));
    }
    holdOn(std::chrono::milliseconds(600));  // the context toolbar slides in
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-new-text-on-white-page");
    ASSERT_TRUE(pasted) << "no dark text in the middle of the white page";
    // Nothing white-on-white: the text's ink stands out from the page.
    EXPECT_GT(testing::countNear(screen, ink, 40, middle), 300);

    // The font menu: the first control of the context toolbar over the canvas, whose title is
    // the leftmost light text in the bar's strip above the page (10 points below the canvas'
    // top, under the menu bar and the editor's bar).
    const QRect barStrip(page.center().x() - 480, 100, 960, 26);
    const QRect light = testing::boundsNear(screen, Theme::textPrimary(), 60, barStrip);
    ASSERT_FALSE(light.isEmpty()) << "no context toolbar over the canvas";
    const QPoint fontButton(light.left() + 12, barStrip.center().y());
    // The menu is drawn on the panel colour (beyond the workspace's own panel surfaces).
    const int surfaces = testing::countNear(display.grabScreen(), Theme::panel(), 4);
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(fontButton) + " click 1"));
    const QRect screenArea(0, 0, 1600, 1000);
    const bool opened = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, Theme::panel(), 4) > surfaces + 150 * 300;
        },
        std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-font-menu");
    ASSERT_TRUE(opened) << "the font menu did not open";
    // One column within the screen: below the editor's bar the menu's colour lies in one
    // narrow column at the button, none further right (no columns running off the screen).
    // Right of the workspace's side panel, whose surface has the panel colour too.
    const int besidePanel = 8 + 68 + 8 + 330 + 8;
    // Above the pages bar, whose surface has it too.
    const QRect column = testing::boundsNear(
        screen, Theme::panel(), 4, QRect(besidePanel, 140, screenArea.width() - besidePanel, 690));
    EXPECT_LT(column.width(), 320);
    EXPECT_NEAR(column.left(), light.left(), 120);
    EXPECT_LT(testing::countNear(screen, Theme::panel(), 4,
                                 QRect(column.right() + 20, 140, 1600 - column.right() - 20, 690)),
              50);
    testing::sendXInput(display.display(), "key Escape");
}

// "Open File…" by its key, Ctrl+O: its panel opens, closes with Escape, and the key opens it
// again (the keys came back to the window when the panel closed).
TEST(WindowScreenshot, TheOpenFileKeyOpensItsPanelAgainAndAgain) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    QProcess& app = display.start(PELMORA_APP_BINARY, {}, environmentIn(scratch));
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto panelShown = [&] {
        return testing::sendXInput(display.display(), "search --onlyvisible --name '^Open$'");
    };
    // The home screen is up once the window is.
    // A busy machine may take long to bring up the sanitized program beside other displays.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return testing::sendXInput(display.display(), "search --onlyvisible --name '^Pelmora$'"); },
        std::chrono::seconds(180)));
    holdOn(std::chrono::milliseconds(1500));
    // Without a window manager the window has the keys once it is clicked; after that no
    // click again: each closing panel must hand them back. A busy machine may still be
    // building the home screen when the first click lands, so the first round may click again;
    // later rounds only press the key (again, if a slow machine is still drawing).
    for (int round = 0; round < 3; ++round) {
        bool shown = false;
        for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
            if (round == 0) {
                ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove 700 500 click 1"));
                holdOn(std::chrono::milliseconds(500));
            }
            testing::sendXInput(display.display(), "mousemove 700 500 key ctrl+o");
            shown = testing::runEventsUntil(panelShown, std::chrono::seconds(8));
        }
        ASSERT_TRUE(shown) << round;
        if (round == 0) testing::saveShot(display.grabScreen(), "xvfb-open-panel");
        // Escape with the pointer over the panel (centred on the window) until it closes.
        bool closed = false;
        for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
            testing::sendXInput(display.display(), "mousemove 740 460 key Escape");
            closed = testing::runEventsUntil([&] { return !panelShown(); }, std::chrono::seconds(4));
        }
        ASSERT_TRUE(closed) << round;
    }
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST(WindowScreenshot, TheFullPreviewWhilePausedShowsTheFrame) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    const QColor card(250, 140, 20);
    saveWithCard(scratch / "home", makeReel(), card);
    ASSERT_TRUE(openFromHome(display, scratch, card));
    // The preview shows the first clip's green.
    QImage screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, reelGreen(), 12) > 20000;
        },
        std::chrono::seconds(60)));

    // F11, paused: the frame on black fills the window, no editor around it.
    const QRect window(0, 0, MainWindow::defaultSize.width(), MainWindow::defaultSize.height());
    const auto fullPreview = [&](const QImage& shot) {
        const QRect green = testing::boundsNear(shot, reelGreen(), 12, window);
        // The frame stands in the middle, taller than most of the window.
        return green.height() > window.height() * 0.7 &&
               std::abs(green.center().x() - window.center().x()) < 4 &&
               // Beside the picture, where the editor's bar, dock and panels were: black.
               testing::countNear(shot, Qt::black, 2, QRect(0, 26, 480, 700)) > 480 * 700 * 0.95;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        testing::sendXInput(display.display(), "mousemove 740 300 key F11");
        shown = testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && fullPreview(screen);
            },
            std::chrono::seconds(10));
    }
    // Whatever the fade left, the picture stays right once it is still.
    holdOn(std::chrono::milliseconds(1200));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-full-preview-paused");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fullPreview(screen));
    // Not playing: the playhead's time reads the start.
    EXPECT_GT(testing::countNear(screen, reelGreen(), 12, window), 200000);
}

TEST(WindowScreenshot, TheSmallestWindowInBothWorkspaces) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    const QColor card(250, 140, 20);
    saveWithCard(scratch / "home", makeReel(), card);
    ASSERT_TRUE(openFromHome(display, scratch, card));

    const QSize smallest = MainWindow::smallestSize;
    ASSERT_TRUE(testing::sendXInput(display.display(),
                          "search --onlyvisible --name '^Pelmora$' windowsize %@ " +
                              std::to_string(smallest.width()) + " " +
                              std::to_string(smallest.height())));
    QImage screen;
    // The window ends where the smallest size does: beyond it lies the bare (black) screen.
    const auto shrunk = [&] {
        screen = display.grabScreen();
        return !screen.isNull() &&
               testing::countNear(screen, Qt::black, 0,
                                  QRect(smallest.width() + 2, 0, 1600 - smallest.width() - 2, 1000)) >
                   (1600 - smallest.width() - 2) * 1000 * 0.99 &&
               testing::countNear(screen, reelGreen(), 12, QRect(QPoint(0, 0), smallest)) > 5000;
    };
    ASSERT_TRUE(testing::runEventsUntil(shrunk, std::chrono::seconds(30)));
    holdOn(std::chrono::milliseconds(800));
    screen = display.grabScreen();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-smallest-montage");

    // The design workspace (Ctrl+1), the story's black page. A click on the bar's empty middle
    // first: without a window manager the resize leaves the keys nowhere.
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove 420 47 click 1 sleep 0.5 key ctrl+1"));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, reelGreen(), 12, QRect(QPoint(0, 0), smallest)) < 1000;
        },
        std::chrono::seconds(20)));
    holdOn(std::chrono::milliseconds(800));
    screen = display.grabScreen();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-smallest-design");
}

}  // namespace
}  // namespace pelmora
