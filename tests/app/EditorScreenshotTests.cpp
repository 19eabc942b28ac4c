// The editor's frame with the export sheet open, as a person sees it: pelmora on a virtual X
// display, a saved project opened by a click on its card, the sheet opened by its key (real X
// input through xdotool), and the screen grabbed to a PNG (kept in build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QImage>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/HomeCards.h"
#include "support/ui/UiProbes.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

bool xdotool(const QString& display, const std::string& arguments) {
    const std::string command =
        "DISPLAY=" + display.toStdString() + " timeout 10 xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(EditorScreenshot, TheExportSheetOverTheEditorOnARealDisplay) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    const auto home = scratch / "home";
    const QColor card(250, 140, 20);
    {
        CanvasFormat format{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
        Project project = Project::create(format, "Spring launch");
        Design& page = project.designs.mutableAt(0);
        page.background = Fill::color(RGBA{0.98, 0.55, 0.08, 1});
        // Two pages, so the sheet shows both of its check boxes.
        Design second = page;
        second.id = Uuid::random();
        project.designs.push_back(second);
        const auto folder = home / "Projects";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        QImage picture(216, 270, QImage::Format_RGB32);
        picture.fill(card);
        ASSERT_TRUE(picture.save(
            QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
    }
    QProcessEnvironment env = testing::desktopRunEnvironment(home, scratch.path());
    QProcess& app = display.start(PELMORA_APP_BINARY, {}, env);
    ASSERT_TRUE(app.waitForStarted(10000));

    // The home screen with the project's card.
    QImage screen;
    QRect cardBox;
    cardBox = testing::findHomeProjectCard(
        display, {card, 24, QRect(0, 0, 1480, 920), {61, 61}, std::chrono::seconds(60)}, &screen);
    ASSERT_FALSE(cardBox.isEmpty());
    // Open it with a click, then the export sheet with its key.
    const QPoint at = cardBox.center();
    ASSERT_TRUE(xdotool(display.display(), "mousemove " + std::to_string(at.x()) + " " +
                                               std::to_string(at.y()) + " click 1"));
    // The editor is up once the bar's deep background runs along the top.
    const QRect barStrip(300, 30, 600, 20);
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::backgroundDeep(), 3, barStrip) > 600 * 20 / 2;
        },
        std::chrono::seconds(60)));
    const QRect sheetArea(500, 200, 480, 400);
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        xdotool(display.display(), "mousemove 740 500 key ctrl+shift+e");
        shown = testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() &&
                       testing::countNear(screen, Theme::panel(), 3, sheetArea) > 480 * 400 / 3;
            },
            std::chrono::seconds(10));
    }
    ASSERT_FALSE(screen.isNull());
    testing::saveShot(screen, "xvfb-editor-export-sheet");
    EXPECT_TRUE(shown);
    EXPECT_EQ(app.state(), QProcess::Running);
    // The bar's accent: the lit segment's symbol of the workspace switch.
    EXPECT_GT(testing::countNear(screen, Theme::accent(), 40, QRect(0, 20, 1480, 60)), 10);
}

}  // namespace
}  // namespace pelmora
